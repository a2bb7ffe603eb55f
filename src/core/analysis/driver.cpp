#include "analysis/driver.hpp"

namespace tessar::analysis {

// STUB
AnalysisResult analyse(const evtc::ParsedLog&, const wvw::FightContext&, const InstanceHistory&) { return {}; }

}  // namespace tessar::analysis
