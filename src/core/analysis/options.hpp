// The six call flags, passed unchanged down the pipeline.
#pragma once

namespace tessar {

struct AnalysisOptions {
  bool replay = false;
  bool skill_damage = false;
  bool timeseries = false;
  bool missiles = false;
  bool rotation = false;
  bool modifiers = false;
};

}  // namespace tessar
