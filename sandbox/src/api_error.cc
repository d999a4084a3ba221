/*
 * An exception carrying an HTTP status, an optional code and extra fields, turned into a JSON
 * error body.
 */
#include "api_error.h"

namespace sandbox {

ApiError::ApiError(int status, std::string message, std::string code, Json details)
    : std::runtime_error(std::move(message)),
      m_status(status),
      m_code(std::move(code)),
      m_details(std::move(details)) {}

Json ApiError::body() const {
  Json body = {{"error", what()}};
  if (!m_code.empty()) body["code"] = m_code;
  // Detail keys are written last, so a detail named "error" or "code" replaces that field.
  for (const auto& [key, value] : m_details.items()) body[key] = value;
  return body;
}

void throw_bad_request(const std::string& message) {
  throw ApiError(400, message, "invalid_request");
}

}  // namespace sandbox
