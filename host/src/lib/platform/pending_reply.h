// A bridge reply's way back to the page: the promise of the web view's
// script message. Replies larger than the stash's inline limit are left in
// the reply stash for the page to fetch.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "gobject_ptr.h"
#include "reply.h"

namespace quenfold {

class PendingReply : public ReplySink {
 public:
  // `view` is the web view that asked; large replies are stashed for it.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view);
  ~PendingReply() override;
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void resolve(std::string json) override;
  void reject(const std::string& message) override;
  void resolve_with_file(ScopedFd file, uint64_t size) override;
  void resolve_with_upload(std::unique_ptr<FileWriter> writer) override;

 private:
  struct Unref {
    void operator()(WebKitScriptMessageReply* reply) const {
      webkit_script_message_reply_unref(reply);
    }
  };
  std::unique_ptr<WebKitScriptMessageReply, Unref> m_reply;  // empty once answered
  GObjectPtr<JSCContext> m_context;
  GObjectPtr<WebKitWebView> m_view;
};

}  // namespace quenfold
