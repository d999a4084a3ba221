#pragma once

#include <cstdint>
#include <string_view>

namespace sandbox::bank {

// SplitMix64: small, fast and fully determined by its seed, which is what the
// fake bank needs so that the same connection always tells the same story.
class Prng {
 public:
  explicit Prng(std::uint64_t seed) : m_state(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  // A whole number in [low, high].
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }

  bool chance(int percent) { return between(1, 100) <= percent; }

 private:
  std::uint64_t m_state;
};

// A seed for a separate stream derived from `seed` and a label.
inline std::uint64_t derive_seed(std::uint64_t seed, std::uint64_t label) {
  return Prng(seed ^ (label * 0xd6e8feb86659fd93ULL)).next();
}

// FNV-1a over the text, mixed once more.
inline std::uint64_t seed_from_text(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return Prng(hash).next();
}

}  // namespace sandbox::bank
