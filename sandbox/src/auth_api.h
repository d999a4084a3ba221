#pragma once

#include <cstdint>

#include "http_types.h"

namespace sandbox {

class Service;

// POST /api/auth/register, login, refresh, logout and forgot_password.
Response handle_register(Service& service, const Request& request);
Response handle_login(Service& service, const Request& request);
Response handle_refresh(Service& service, const Request& request);
Response handle_logout(Service& service, const Request& request);
Response handle_forgot_password(Service& service, const Request& request);

// The signed-in user of a request with a bearer access token; throws
// ApiError 401 (missing, invalid, expired or revoked token) otherwise.
std::int64_t require_user(Service& service, const Request& request);

}  // namespace sandbox
