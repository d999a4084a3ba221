/*
 * Encodes and decodes base64 with the + and / alphabet. Encoding pads the output to a multiple of
 * four characters with '='. Decoding strips trailing '=' and refuses any other character outside
 * the alphabet.
 */
#include "base64.h"

#include <array>

namespace quenfold {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte maps to -1 except the 64 alphabet characters, which map to their index; the table is
// built at compile time.
constexpr std::array<int, 256> decode_table() {
  std::array<int, 256> table{};
  for (int& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Each started group of three bytes gives four characters, so 4 bytes reserve (4+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // The loop covers whole groups of three only. For "Man", v = 0x4D616E splits into 19, 22, 5 and
  // 46, which gives "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two characters and "==", and two give three characters and "=". For
  // example, "M" encodes as "TQ==".
  if (i + 1 == bytes.size()) {
    const unsigned v = b(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (b(i) << 16) | (b(i + 1) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  static constexpr auto table = decode_table();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Trailing '=' of any count are gone by now and padding is optional, so "TQ" and "TQ=" decode
  // like "TQ==" to "M".
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int v = table[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    // Each character adds six bits, and a byte is emitted once eight or more are held. Bits above
    // the byte being taken are masked off by & 0xFF.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // Two or four leftover bits are padding from a short final group. For example, "TWFuT" is
  // refused after decoding "Man".
  if (bits >= 6) return std::nullopt;  // a lone trailing character
  return out;
}

}  // namespace quenfold
