/*
 * Reply passes exactly one answer to its ReplySink and then drops the sink, so every later
 * resolve, reject or settle does nothing. The destructor rejects a reply that was never answered.
 */
#include "reply.h"

namespace quenfold {

Reply::Reply(std::string operation, std::unique_ptr<ReplySink> sink)
    : m_operation(std::move(operation)), m_sink(std::move(sink)) {}

Reply::~Reply() {
  if (m_sink) reject("the host dropped the request");
}

void Reply::resolve(std::string json) {
  if (!m_sink) return;
  // The sink is moved out before it is called, so m_sink is already empty if the sink's call
  // re-enters this Reply, and the answer goes out once.
  auto sink = std::move(m_sink);
  sink->resolve(std::move(json));
}

void Reply::resolve_with_file(ScopedFd file, uint64_t size) {
  if (!m_sink) return;
  auto sink = std::move(m_sink);
  sink->resolve_with_file(std::move(file), size);
}

void Reply::resolve_with_upload(std::unique_ptr<FileWriter> writer) {
  if (!m_sink) return;
  auto sink = std::move(m_sink);
  sink->resolve_with_upload(std::move(writer));
}

void Reply::reject(const std::string& message) {
  if (!m_sink) return;
  auto sink = std::move(m_sink);
  // With an empty operation name the message is sent without a prefix, for example "no such table:
  // t" instead of "sql.select: no such table: t".
  sink->reject(m_operation.empty() ? message : m_operation + ": " + message);
}

void Reply::settle(Result<std::string> result) {
  if (result) {
    resolve(std::move(*result));
  } else {
    reject(result.error().message);
  }
}

}  // namespace quenfold
