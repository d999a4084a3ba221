/*
 * Keeps stash entries in one token-keyed map, shared through reply_stash(). Every put, take and
 * upload first sweeps out entries older than kLifetimeUs. take hands out a text or file once and
 * erases it. upload returns the shared writer without erasing it and restarts its clock, so an
 * upload lives as long as pieces keep arriving. A lookup fails unless the asking view is the one
 * stored.
 */
#include "reply_stash.h"

#include <random>

namespace quenfold {
namespace {

constexpr gint64 kLifetimeUs = 60 * G_USEC_PER_SEC;

std::string random_token() {
  static std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    uint32_t word = device();
    // Each 32-bit draw yields 8 hex digits, lowest nibble first, so a token is 32 hex characters.
    for (int k = 0; k < 8; ++k, word >>= 4) token.push_back(kHex[word & 15]);
  }
  return token;
}

}  // namespace

ReplyStash& reply_stash() {
  static ReplyStash stash;
  return stash;
}

std::string ReplyStash::put(WebKitWebView* view, Content content) {
  drop_expired();
  std::string token = random_token();
  m_entries[token] = Entry{view, std::move(content), g_get_monotonic_time()};
  return token;
}

std::optional<ReplyStash::Content> ReplyStash::take(const std::string& token, WebKitWebView* view) {
  drop_expired();
  const auto it = m_entries.find(token);
  if (it == m_entries.end() || it->second.view != view) return std::nullopt;
  // Upload entries are reached only through upload(), so a reply fetch can never consume a writer.
  if (std::holds_alternative<Upload>(it->second.content)) return std::nullopt;
  Content content = std::move(it->second.content);
  m_entries.erase(it);
  return content;
}

ReplyStash::Upload ReplyStash::upload(const std::string& token, WebKitWebView* view) {
  drop_expired();
  const auto it = m_entries.find(token);
  if (it == m_entries.end() || it->second.view != view) return nullptr;
  auto* writer = std::get_if<Upload>(&it->second.content);
  if (!writer) return nullptr;
  it->second.stored_at = g_get_monotonic_time();
  return *writer;
}

void ReplyStash::drop(const std::string& token) { m_entries.erase(token); }

void ReplyStash::drop_expired() {
  const gint64 now = g_get_monotonic_time();
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    // An entry stays while now minus stored_at is at most 60 s. erase returns the following
    // iterator, so the walk continues.
    it = now - it->second.stored_at > kLifetimeUs ? m_entries.erase(it) : std::next(it);
  }
}

}  // namespace quenfold
