#pragma once

#include <mutex>

#include "http_types.h"

namespace sandbox {

class Service;

// Maps a request to its handler and turns every outcome into a JSON answer.
//
// Requests are served one at a time, each inside a database transaction:
// committed when the handler returns (whatever the status), rolled back when
// it throws. A thrown ApiError becomes its status and {"error", "code"}; any
// other exception becomes a 500 without details. Every answer carries CORS
// headers for allowed origins.
class Router {
 public:
  explicit Router(Service& service);

  Response handle(const Request& request);

 private:
  Response dispatch(const Request& request);

  Service& m_service;
  std::mutex m_mutex;
};

}  // namespace sandbox
