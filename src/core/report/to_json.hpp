// The Report as a value tree, the form the module converts to Python objects.
#pragma once
#include "json/value.hpp"
#include "report/records.hpp"

namespace tessar::report {

// Consumes the Report: each player's blocks are released as soon as they are in the tree, so the
// two forms of a large result are never both held in full.
json::Value to_json(Report&& report);

}  // namespace tessar::report
