/*
 * Answers one page script-message promise at most once. The constructor takes its own references
 * on the WebKit reply, context and view. Every resolve or reject path returns early once m_reply
 * is empty and clears it after answering. Large texts, open files and uploads go into the shared
 * reply stash, and the page receives a marker or a small JSON address in their place. Destroying a
 * reply that was never answered rejects it.
 */
#include "pending_reply.h"

#include "reply_stash.h"

namespace quenfold {

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* context,
                           WebKitWebView* view)
    : m_reply(webkit_script_message_reply_ref(reply)),
      m_context(retain(context)),
      m_view(retain(view)) {}

PendingReply::~PendingReply() {
  if (m_reply) reject("the host dropped the request");
}

void PendingReply::resolve(std::string json) {
  if (!m_reply) return;
  // Text over kInlineLimit (256 KiB) becomes kMarker followed by a 32-character stash token.
  // Without a view there is nothing to bind the token to, so the text goes inline however large it
  // is.
  if (json.size() > ReplyStash::kInlineLimit && m_view) {
    json = ReplyStash::kMarker + reply_stash().put(m_view.get(), std::move(json));
  }
  auto value = adopt(jsc_value_new_string(m_context.get(), json.c_str()));
  webkit_script_message_reply_return_value(m_reply.get(), value.get());
  m_reply.reset();
}

void PendingReply::resolve_with_file(ScopedFd file, uint64_t size) {
  if (!m_reply) return;
  if (!m_view) return reject("the window is gone");
  const std::string token =
      reply_stash().put(m_view.get(), ReplyStash::File{std::move(file), size});
  // The address reaches the page through the inline path, since this JSON is far under the limit.
  resolve("{\"size\":" + std::to_string(size) + ",\"url\":\"" + ReplyStash::kPathPrefix + token +
          "\"}");
}

void PendingReply::resolve_with_upload(std::unique_ptr<FileWriter> writer) {
  if (!m_reply) return;
  if (!m_view) return reject("the window is gone");
  const std::string token = reply_stash().put(m_view.get(), ReplyStash::Upload(std::move(writer)));
  resolve("{\"url\":\"" + std::string(ReplyStash::kUploadPrefix) + token + "\"}");
}

void PendingReply::reject(const std::string& message) {
  if (!m_reply) return;
  webkit_script_message_reply_return_error_message(m_reply.get(), message.c_str());
  m_reply.reset();
}

}  // namespace quenfold
