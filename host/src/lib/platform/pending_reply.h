// The answer owed to one bridge request. Resolve or reject exactly once, on
// the main thread; a reply dropped unanswered rejects the page's promise.
//
//   reply->resolve("[{\"one\":1}]");     // JSON text the page parses
//   reply->reject("no such table: t");   // becomes "sql.select: no such table: t"
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "gobject_ptr.h"

namespace quenfold {

class PendingReply {
 public:
  // `view` is the web view that asked; large replies are stashed for it.
  PendingReply(std::string operation, WebKitScriptMessageReply* reply, JSCContext* context,
               WebKitWebView* view = nullptr);
  ~PendingReply();
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void resolve(std::string json);
  void reject(const std::string& message);

  const std::string& operation() const { return m_operation; }

 private:
  std::string m_operation;
  WebKitScriptMessageReply* m_reply;
  GObjectPtr<JSCContext> m_context;
  GObjectPtr<WebKitWebView> m_view;
};

using ReplyPtr = std::shared_ptr<PendingReply>;

}  // namespace quenfold
