// The EI document: a finished Report and the EI supplements mapped onto the JSON layout of the
// Elite Insights parser, so that tools written for that layout can read our fights. The mapping
// only renames, nests, rounds and fills defaults; every statistic comes from its inputs.
#pragma once
#include "json/value.hpp"
#include "report/ei_supplements.hpp"
#include "report/records.hpp"

namespace tessar::ei {

// Consumes both inputs. `players` and `targets` are Generated arrays: each object is made when it
// is read, and what it was made from is released then.
json::Value to_ei_json(report::Report&& report, report::EiSupplements&& supplements);

}  // namespace tessar::ei
