#pragma once

#include <nlohmann/json.hpp>

namespace sandbox {

// Objects keep their members in the order they were written or received. The
// order matters for signed envelopes, whose canonical text is the payload as
// the client serialised it, and it keeps responses readable.
using Json = nlohmann::ordered_json;

}  // namespace sandbox
