#include "analysis/ei_hit_passes.hpp"

#include "evtc/classify.hpp"

namespace tessar::analysis {

EiHitPasses::EiHitPasses(const AnalysisInput& in, const AnalysisOptions& options) {
  if (options.timeseries) enemy_series_.emplace(in);
  if (options.skill_damage) {
    enemy_skills_.emplace(in);
    hit_counts_.emplace(in);
    minions_.emplace(in.log, in.actors, in.history);
  }
}

void EiHitPasses::scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events) {
  // The block's events are sorted out once for all the passes, without a branch per event: the
  // kinds come in no order, and a test in each pass was a mispredicted branch in each. Every event
  // is written to both lists; only one that belongs advances its list's end.
  if (hits_.size() < damage_events.size()) {
    hits_.resize(damage_events.size());
    counted_.resize(damage_events.size());
  }
  std::size_t n_hits = 0, n_counted = 0;
  for (const std::uint32_t i : damage_events) {
    const evtc::CombatEvent& e = in.events[i];
    hits_[n_hits] = i;
    n_hits += evtc::is_distribution_hit(e, in.new_encoding);
    counted_[n_counted] = i;
    n_counted += evtc::is_counted_kind(e) & (e.iff != 0);
  }
  const std::span<const std::uint32_t> hits(hits_.data(), n_hits), counted(counted_.data(), n_counted);
  if (enemy_series_) enemy_series_->scan(in, counted);
  if (enemy_skills_) {
    enemy_skills_->scan(in, counted);
    hit_counts_->scan(in, hits);
    minions_->scan(in.events, hits);
  }
}

EiHits EiHitPasses::finish() && {
  EiHits out;
  if (enemy_series_) out.enemy_series = enemy_series_->finish();
  if (enemy_skills_) {
    out.enemy_skills = enemy_skills_->finish();
    out.minions = minions_->finish();
    out.hit_counts = hit_counts_->finish();
  }
  return out;
}

}  // namespace tessar::analysis
