// The six call flags, declared once. The options record below, and in the module the keyword
// lists, the argument parsing, the signatures and the doc strings, are all built from this table.
#pragma once

// X(name, what it does in the native Report, what it does in the EI document)
#define TESSAR_FLAGS(X)                                                                              \
  X(replay, "add the combat-replay movement tracks (every 300 ms) with down and dead spans.",        \
    "add each actor's combat-replay data and the replay metadata.")                                  \
  X(skill_damage, "add per-skill damage and per-target breakdowns for each player.",                \
    "add the per-skill damage distributions.")                                                       \
  X(timeseries, "add per-second series for each player and per-target damage series.",             \
    "add the per-second series and per-target summaries.")                                           \
  X(missiles, "add the missile counts per player and for the squad.", "accepted; no effect on the document.") \
  X(rotation, "add each player's skill-cast rotation.", "passed on to the analysis the document is built from.") \
  X(modifiers,                                                                                       \
    "add damage-modifier gains for each player and the map of the modifiers used.",                 \
    "passed on to the analysis the document is built from.")

namespace tessar {

// The flags passed unchanged down the pipeline; all default to false.
struct AnalysisOptions {
#define TESSAR_OPTION_FIELD(name, native_doc, ei_doc) bool name = false;
  TESSAR_FLAGS(TESSAR_OPTION_FIELD)
#undef TESSAR_OPTION_FIELD
};

}  // namespace tessar
