/*
 * Issues and checks HS256 JSON Web Tokens that carry actor, session, issue-time and expiry claims.
 * sign encodes a fixed header and the claims, then appends an HMAC-SHA256 over the two joined
 * segments. verify recomputes that MAC over the received text before decoding any JSON. It checks
 * only form and signature; it never compares iat or exp with the clock.
 */
#include "jwt.h"

#include <vector>

#include "crypto.h"
#include "json.h"

namespace sandbox {

namespace {

std::vector<std::string_view> split_dots(std::string_view token) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = token.find('.', start);
    // Every part is kept, empty ones included: "a..b" gives three parts, and a token without dots
    // gives one.
    parts.push_back(token.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::optional<Json> decode_segment(std::string_view segment) {
  auto bytes = crypto::base64url_decode(segment);
  if (!bytes) return std::nullopt;
  Json value = Json::parse(*bytes, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> integer_claim(const Json& claims, const char* name) {
  auto it = claims.find(name);
  // A claim written as a float or a string counts as missing.
  if (it == claims.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

}  // namespace

TokenSigner::TokenSigner(std::string secret) : m_secret(std::move(secret)) {}

// A random secret lives only in this signer, so its tokens fail against any other instance.
TokenSigner TokenSigner::with_random_secret() { return TokenSigner(crypto::random_bytes(32)); }

std::string TokenSigner::sign(const AccessClaims& claims) const {
  // The header is built once and reused, so every token starts with the same header segment.
  static const std::string header = crypto::base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  Json body = {{"actor_id", claims.actor_id},
               {"sid", claims.session_id},
               {"iat", claims.issued_at},
               {"exp", claims.expires_at}};
  std::string signing_input = header + "." + crypto::base64url_encode(body.dump());
  return signing_input + "." +
         crypto::base64url_encode(crypto::hmac_sha256(m_secret, signing_input));
}

std::optional<AccessClaims> TokenSigner::verify(std::string_view token) const {
  auto parts = split_dots(token);
  if (parts.size() != 3) return std::nullopt;
  auto signature = crypto::base64url_decode(parts[2]);
  // The MAC covers the received bytes of the first two segments and the dot between them. For
  // "h.p.s" that is "h.p".
  std::string_view signing_input = token.substr(0, parts[0].size() + 1 + parts[1].size());
  if (!signature ||
      !crypto::constant_time_equal(*signature, crypto::hmac_sha256(m_secret, signing_input))) {
    return std::nullopt;
  }
  // Only after the signature holds is the content worth reading; the header
  // must still name the one algorithm this service signs with.
  auto header = decode_segment(parts[0]);
  auto body = decode_segment(parts[1]);
  if (!header || !body) return std::nullopt;
  auto algorithm = header->find("alg");
  if (algorithm == header->end() || *algorithm != "HS256") return std::nullopt;
  auto actor = integer_claim(*body, "actor_id");
  auto session = integer_claim(*body, "sid");
  auto issued = integer_claim(*body, "iat");
  auto expires = integer_claim(*body, "exp");
  if (!actor || !session || !issued || !expires) return std::nullopt;
  return AccessClaims{*actor, *session, *issued, *expires};
}

}  // namespace sandbox
