#include "memory_estimate.hpp"

namespace tessar {

namespace {

// Bytes per cell, measured (peak resident size of parse_bytes and parse_file_ei with the flag
// against without it) and rounded up.
constexpr double kPerLogByte = 2;                 // the raw image (events in place) and the passes' tables
constexpr double kPerPlayerSecond = 48;           // native per-second series
constexpr double kPerActorSecondEi = 700;         // EI per-second series, boon states, enemy series
constexpr double kPerActorSecondReplay = 800;     // replay tracks (300 ms samples)

double mib(double bytes) { return bytes / double(1u << 20); }

std::string whole(double v) { return std::to_string(std::uint64_t(v + 0.5)); }

std::string tenths(double v) {
  const std::uint64_t t = std::uint64_t(v * 10 + 0.5);
  return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

}  // namespace

double estimate_call_memory(const wvw::FightContext& context, std::uint64_t log_bytes, const AnalysisOptions& options,
                            bool ei) {
  // In floating point: a crafted agent table may claim more players than any product of
  // integers could hold.
  const double players = double(context.players.size());
  const double actors = players + double(context.others.size());
  const double seconds = double(context.duration_ms / 1000 + 2);
  double bytes = kPerLogByte * double(log_bytes);
  if (options.timeseries) bytes += (ei ? kPerActorSecondEi * actors : kPerPlayerSecond * players) * seconds;
  if (options.replay) bytes += kPerActorSecondReplay * actors * seconds;
  return bytes;
}

std::optional<std::string> memory_shortfall(const wvw::FightContext& context, std::uint64_t log_bytes,
                                            const AnalysisOptions& options, bool ei, std::uint64_t available) {
  const double needed = estimate_call_memory(context, log_bytes, options, ei);
  if (needed <= double(available)) return std::nullopt;
  return "this log needs about " + whole(mib(needed)) + " MiB (" + std::to_string(context.players.size()) +
         " players, " + std::to_string(context.others.size()) + " other actors, " +
         std::to_string(context.duration_ms / 1000) + " s of fight with the flags asked for) from a log of " +
         tenths(mib(double(log_bytes))) + " MiB, more than the " + whole(mib(double(available))) +
         " MiB this process can have";
}

std::uint64_t largest_affordable_log(std::uint64_t available) { return std::uint64_t(double(available) / kPerLogByte); }

std::string image_shortfall(std::uint64_t at_least, std::uint64_t available) {
  return "this log is at least " + whole(mib(double(at_least))) + " MiB once unpacked and needs about " +
         whole(mib(kPerLogByte * double(at_least))) + " MiB, more than the " + whole(mib(double(available))) +
         " MiB this process can have";
}

}  // namespace tessar
