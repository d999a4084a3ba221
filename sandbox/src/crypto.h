#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Thin wrappers over libsodium. Byte strings travel as std::string.
namespace sandbox::crypto {

// Must run once before any other function here; safe to call again.
void initialize();

std::string random_bytes(std::size_t count);
std::uint64_t random_u64();

std::string base64url_encode(std::string_view bytes);  // no padding
std::optional<std::string> base64url_decode(std::string_view text);
std::optional<std::string> base64_decode(std::string_view text);  // standard, padded
std::string hex_encode(std::string_view bytes);

std::string sha256(std::string_view bytes);
std::string hmac_sha256(std::string_view key, std::string_view message);
bool constant_time_equal(std::string_view a, std::string_view b);

// RFC 8032 Ed25519: a 32-byte public key and a 64-byte detached signature.
bool ed25519_verify(std::string_view public_key, std::string_view signature,
                    std::string_view message);

// How much work a password hash costs. Production uses the interactive
// Argon2id limits; unit tests use the minimum so that they stay fast.
struct PasswordCost {
  unsigned long long opslimit;
  std::size_t memlimit;

  static PasswordCost interactive();
  static PasswordCost minimal();
};

// A salted Argon2id hash in libsodium's self-describing text form.
std::string hash_password(std::string_view password, PasswordCost cost);
bool verify_password(const std::string& stored_hash, std::string_view password);

}  // namespace sandbox::crypto
