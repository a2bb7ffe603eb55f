// The call pipelines behind the module functions.
#include <string>

#include "analysis/driver.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/anonymize.hpp"
#include "evtc/container.hpp"
#include "evtc/log.hpp"
#include "io/file.hpp"
#include "report/report.hpp"
#include "tessar.hpp"
#include "wvw/fight_context.hpp"

namespace tessar {

namespace {

// Every per-second series has one bucket per second of the fight; a duration beyond a day can
// only come from a corrupted timestamp and would make those series absurdly large.
constexpr std::uint64_t kMaxFightDurationMs = 86'400'000;

CallError value_error(std::string message) { return CallError{CallError::Kind::Value, std::move(message), 0, {}}; }

CallError os_error(io::OsError e, const std::string& path) {
  return CallError{CallError::Kind::Os, {}, e.code, path};
}

Expected<evtc::ParsedLog, CallError> decode_log(std::span<const std::uint8_t> input) {
  auto raw = evtc::decode_container(input);
  if (!raw) return unexpected(value_error(raw.error().message()));
  auto log = evtc::parse_log(std::move(raw).value());
  if (!log) return unexpected(value_error(log.error().message()));
  return std::move(log).value();
}

Expected<json::Value, CallError> report_tree(evtc::ParsedLog log, const AnalysisOptions& options) {
  const std::uint64_t duration = wvw::fight_duration_ms(log.events);
  if (duration > kMaxFightDurationMs) {
    return unexpected(value_error("fight duration of " + std::to_string(duration) +
                                  " ms exceeds one day: the log's timestamps are corrupt"));
  }

  // The log and the look-ups are released once the Report holds its copies, and the Report once
  // its tree exists, so at most two forms of the result are in memory at a time.
  report::Report report = [&] {
    const auto history = evtc::InstanceHistory::build(log.events);
    const auto context = wvw::build_fight_context(log, history);
    auto result = analysis::analyse(log, context, history, options);
    log = evtc::ParsedLog{};
    return report::assemble_report(context, std::move(result), kLibraryVersion, options);
  }();
  return report::to_json(std::move(report));
}

}  // namespace

Expected<Bytes, CallError> read_whole_file(const std::string& path) {
  auto data = io::read_file(path);
  if (!data) return unexpected(os_error(data.error(), path));
  return std::move(data).value();
}

Expected<json::Value, CallError> parse_report(std::span<const std::uint8_t> input, const AnalysisOptions& options) {
  auto log = decode_log(input);
  if (!log) return unexpected(log.error());
  return report_tree(std::move(log).value(), options);
}

Expected<json::Value, CallError> parse_file_report(const std::string& path, const AnalysisOptions& options) {
  auto log = [&]() -> Expected<evtc::ParsedLog, CallError> {
    auto input = read_whole_file(path);  // released as soon as the log is decoded
    if (!input) return unexpected(input.error());
    return decode_log(input.value());
  }();
  if (!log) return unexpected(log.error());
  return report_tree(std::move(log).value(), options);
}

Expected<std::uint32_t, CallError> anonymize_file(const std::string& in_path, const std::string& out_path) {
  auto input = read_whole_file(in_path);
  if (!input) return unexpected(input.error());
  auto raw = evtc::decode_container(input.value());
  if (!raw) return unexpected(value_error(raw.error().message()));
  input.value() = Bytes();  // the compressed image is no longer needed

  auto count = evtc::anonymize_raw_evtc(raw.value());
  if (!count) return unexpected(value_error(count.error().message()));
  auto archive = evtc::write_single_entry_zip(evtc::zip_entry_name(out_path), raw.value());
  if (!archive) return unexpected(value_error(archive.error().message()));

  auto written = io::write_file_replacing(out_path, archive.value());
  if (!written) return unexpected(os_error(written.error(), out_path));
  return count.value();
}

}  // namespace tessar
