// Assembling the Report from the fight context and the analysis result.
#pragma once
#include <string>

#include "analysis/driver.hpp"
#include "analysis/options.hpp"
#include "report/records.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::report {

// Copies what the Report needs out of its inputs; the caller drops them afterwards.
// Takes the analysis result over: its large blocks move into the Report instead of being copied.
Report assemble_report(const wvw::FightContext& context, analysis::AnalysisResult analysis,
                       const std::string& version, const AnalysisOptions& options);

}  // namespace tessar::report
