/*
 * Builds a Report that carries only the given version, with every other field at its default, and
 * writes just its two version keys to a value tree.
 */
#include "report/report.hpp"

namespace tessar::report {

Report assemble_report(const wvw::FightContext&, const analysis::AnalysisResult&, const std::string& version,
                       const AnalysisOptions&) {
  Report r;
  r.tessar_version = version;
  return r;
}

json::Value to_json(const Report& report) {
  json::Object o;
  o.set("schema_version", report.schema_version);
  o.set("tessar_version", report.tessar_version);
  return o;
}

}  // namespace tessar::report
