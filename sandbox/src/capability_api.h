#pragma once

#include "http_types.h"

namespace sandbox {

class Service;

// POST /api/capability: runs one capability from its envelope
// {capability, payload, signature?}, charging its price on success.
Response handle_capability(Service& service, const Request& request);
// GET /api/capability/quote?capability=NAME: what a call would charge.
Response handle_quote(Service& service, const Request& request);

}  // namespace sandbox
