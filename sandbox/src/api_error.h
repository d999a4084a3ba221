#pragma once

#include <stdexcept>
#include <string>

#include "json.h"

namespace sandbox {

// A request that cannot be served. The router turns it into a response with
// `status` and a JSON body {"error": message, "code": code, ...details}.
// Handlers throw it from wherever the problem is found; nothing has been
// charged or committed at that point, since every handler runs inside a
// database transaction that rolls back.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string message, std::string code = {}, Json details = Json::object());

  int status() const { return m_status; }
  const std::string& code() const { return m_code; }
  Json body() const;

 private:
  int m_status;
  std::string m_code;
  Json m_details;
};

// 400 with code "invalid_request": the shape of the request is wrong.
[[noreturn]] void throw_bad_request(const std::string& message);

}  // namespace sandbox
