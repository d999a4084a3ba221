/*
 * Picks a MIME type for a built-in client file from its path and bytes. content_type_for tries a
 * fixed table of leading-byte signatures through starts_with_bytes, and only when none matches
 * falls back to last_extension of the path; nothing is kept between calls.
 */
#include "content_type.h"

#include <array>

namespace quenfold {
namespace {

// The length check comes first, so input shorter than offset plus signature never matches and
// substr is never asked to start past the end.
bool starts_with_bytes(std::string_view bytes, std::string_view magic, size_t offset = 0) {
  return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

// One table row: the signature, how many bytes into the file it must appear, and the type returned
// on a match.
struct Magic {
  std::string_view bytes;
  size_t offset;
  const char* type;
};

using namespace std::string_view_literals;

// Formats recognised by their leading bytes, most specific first.
constexpr std::array kMagic = {
    Magic{"\x89PNG\r\n\x1A\n"sv, 0, "image/png"},
    Magic{"\xFF\xD8\xFF"sv, 0, "image/jpeg"},
    Magic{"GIF87a"sv, 0, "image/gif"},
    Magic{"GIF89a"sv, 0, "image/gif"},
    Magic{"WEBP"sv, 8, "image/webp"},
    Magic{"BM"sv, 0, "image/bmp"},
    Magic{"\x00\x00\x01\x00"sv, 0, "image/vnd.microsoft.icon"},
    Magic{"icns"sv, 0, "image/x-icns"},
    Magic{"wOFF"sv, 0, "font/woff"},
    Magic{"wOF2"sv, 0, "font/woff2"},
    Magic{"\x00\x01\x00\x00\x00"sv, 0, "font/ttf"},
    Magic{"OTTO"sv, 0, "font/otf"},
    Magic{"%PDF-"sv, 0, "application/pdf"},
    Magic{"PK\x03\x04"sv, 0, "application/zip"},
    Magic{"\x1F\x8B"sv, 0, "application/gzip"},
    Magic{"\x00"
          "asm"sv,
          0, "application/wasm"},
    Magic{"OggS"sv, 0, "audio/ogg"},
    Magic{"ID3"sv, 0, "audio/mpeg"},
    Magic{"fLaC"sv, 0, "audio/x-flac"},
    Magic{"\x1A\x45\xDF\xA3"sv, 0, "video/webm"},
    Magic{"ftyp"sv, 4, "video/mp4"},
};

// Only the last path component is searched, so "a.d/file" gives an empty extension while
// "a/b.tar.gz" gives "gz".
std::string_view last_extension(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

}  // namespace

std::string content_type_for(std::string_view path, std::string_view bytes) {
  // The ".svg" test is by name alone and case-sensitive, and it wins over any signature.
  if (path.ends_with(".svg")) return "image/svg+xml";
  for (const Magic& magic : kMagic) {
    if (starts_with_bytes(bytes, magic.bytes, magic.offset)) {
      // "RIFF....WEBP": make sure the container really is RIFF.
      if (magic.offset == 8 && !starts_with_bytes(bytes, "RIFF")) continue;
      return magic.type;
    }
  }
  // Extension comparisons are case-sensitive: "App.JS" whose bytes match no signature falls
  // through to "text/html".
  const std::string_view ext = last_extension(path);
  if (ext == "html") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "json") return "application/json";
  if (ext == "ico") return "image/vnd.microsoft.icon";
  if (ext == "txt") return "text/plain";
  return "text/html";
}

}  // namespace quenfold
