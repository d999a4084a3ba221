#pragma once

#include "http_types.h"

namespace sandbox {

class Service;

// GET /api/usage/log?capability=&provider=&status=&start_date=&page=
Response handle_usage_log(Service& service, const Request& request);
// GET /api/usage/summary
Response handle_usage_summary(Service& service, const Request& request);

}  // namespace sandbox
