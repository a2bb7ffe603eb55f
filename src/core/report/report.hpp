// The Report: the native result of a parse, and its conversion to the value tree.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/driver.hpp"
#include "analysis/options.hpp"
#include "json/value.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::report {

inline constexpr const char* kSchemaVersion = "0.2";

struct Report {
  std::string schema_version = kSchemaVersion;
  std::string tessar_version;
  // STUB: the report helper fills in the records.
};

Report assemble_report(const wvw::FightContext& context, const analysis::AnalysisResult& analysis,
                       const std::string& version, const AnalysisOptions& options);

json::Value to_json(const Report& report);

}  // namespace tessar::report
