// The answer owed to one bridge request. Resolve or reject exactly once, on
// the main thread; a reply dropped unanswered rejects the page's promise.
// Rejections carry the operation's name in front of the message, so a page
// sees "sql.select: no such table: t".
//
//   auto reply = std::make_shared<Reply>("sql.select", std::move(sink));
//   reply->resolve("[{\"one\":1}]");     // JSON text the page parses
//   reply->reject("no such table: t");   // "sql.select: no such table: t"
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "file_service.h"
#include "result.h"
#include "scoped_fd.h"

namespace quenfold {

// Where the text of a reply goes: the page's promise in the web view, or a
// test's record.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(const std::string& message) = 0;
  // Resolves with {"size": size, "url": address}: the address on the built-in
  // scheme where the page fetches the open file's bytes, once.
  virtual void resolve_with_file(ScopedFd file, uint64_t size) = 0;
  // Resolves with {"url": address}: the address on the built-in scheme where
  // the page puts the file's bytes, piece by piece, in order.
  virtual void resolve_with_upload(std::unique_ptr<FileWriter> writer) = 0;
};

class Reply {
 public:
  Reply(std::string operation, std::unique_ptr<ReplySink> sink);
  ~Reply();
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void resolve(std::string json);
  void reject(const std::string& message);
  void resolve_with_file(ScopedFd file, uint64_t size);
  void resolve_with_upload(std::unique_ptr<FileWriter> writer);
  // Resolves with the value or rejects with the error.
  void settle(Result<std::string> result);

  const std::string& operation() const { return m_operation; }

 private:
  std::string m_operation;
  std::unique_ptr<ReplySink> m_sink;  // empty once answered
};

using ReplyPtr = std::shared_ptr<Reply>;

}  // namespace quenfold
