// STUB: the actors/driver helper replaces this file.
#include "analysis/engagement.hpp"

namespace tessar::analysis {

Engagement find_engagement(const AnalysisInput&, const DamageResult&) { return {}; }

}  // namespace tessar::analysis
