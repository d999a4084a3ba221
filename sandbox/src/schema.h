#pragma once

#include "database.h"

namespace sandbox {

// Creates the tables on a new state file and checks the version of an old one.
void prepare_schema(Database& db);

}  // namespace sandbox
