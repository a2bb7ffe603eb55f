"""Invariants that hold for every log: the real ones beside the project and a synthetic fight in
each encoding, parsed with skill damage, series and rotation on. Each ties two passes together (a
total against its breakdown, a series against its total), so a fault in either shows."""

import math

import pytest

import synthetic
from reallogs import all_real_logs

tessar = pytest.importorskip("tessar")

FLAGS = dict(skill_damage=True, timeseries=True, rotation=True)
SYNTHETIC = {f"synthetic-{build}": build for build in (synthetic.CLASSIC_BUILD, synthetic.NEW_BUILD)}
INPUTS = [p.name for p in all_real_logs()] + list(SYNTHETIC)
_REAL = {p.name: p for p in all_real_logs()}
_cache = {}


def _report(name):
    if name not in _cache:
        if name in SYNTHETIC:
            raw = synthetic.generate(events=100_000, seed=7, build=SYNTHETIC[name])
            _cache[name] = tessar.parse_bytes(raw, **FLAGS)
        elif "revision0" in name:
            with pytest.raises(ValueError):
                tessar.parse_file(str(_REAL[name]), **FLAGS)
            _cache[name] = None
        else:
            _cache[name] = tessar.parse_file(str(_REAL[name]), **FLAGS)
    if _cache[name] is None:
        pytest.skip("a revision-0 log is rejected, it has no report")
    return _cache[name]


@pytest.fixture(params=INPUTS)
def report(request):
    return _report(request.param)


def _ascending(items, key):
    keys = [item[key] for item in items]
    return all(a < b for a, b in zip(keys, keys[1:]))


def _dps_targets(p):
    return p.get("dps_targets", [])  # the key is left out when the list is empty


def _cumulative(series, length):
    return len(series) == length and all(a <= b for a, b in zip(series, series[1:]))


def test_keyed_lists_are_in_ascending_key_order(report):
    ids = [e["id"] for e in report["enemies"]]
    assert len(ids) == len(set(ids))
    for p in report["players"]:
        assert _ascending(p["damage"]["per_enemy"], "enemy_id")
        assert _ascending(p["per_target"], "enemy_id")
        assert _ascending(_dps_targets(p), "enemy_id")
        assert _ascending(p["per_second"]["per_target"], "enemy_id")
        sd = p["skill_damage"]
        assert _ascending(sd["outgoing"], "skill_id") and _ascending(sd["taken"], "skill_id")
        assert _ascending(sd["per_target"], "enemy_id")
        assert all(_ascending(t["skills"], "skill_id") for t in sd["per_target"])
        assert _ascending(p["rotation"], "skill_id")
        for entry in p["rotation"]:
            starts = [c["cast_time_ms"] for c in entry["casts"]]
            assert starts == sorted(starts)


def test_damage_breakdowns_add_up_to_the_totals(report):
    for p in report["players"]:
        total = p["damage"]["total"]
        per_enemy = {e["enemy_id"]: e["total"] for e in p["damage"]["per_enemy"]}
        assert sum(per_enemy.values()) <= total
        # Series, dps targets and skill tables see the same damage as the totals, enemy by enemy.
        dps = {t["enemy_id"]: t["damage"] for t in _dps_targets(p)}
        assert sum(dps.values()) == total
        assert {k: v for k, v in dps.items() if k in per_enemy} == per_enemy
        sd = p["skill_damage"]
        assert {t["enemy_id"]: sum(s["total"] for s in t["skills"]) for t in sd["per_target"]} == \
            {k: v for k, v in dps.items() if v}
        assert sum(s["total"] for s in sd["outgoing"]) == total
        assert sum(s["total"] for s in sd["taken"]) == p["damage_taken"]
        # The player's own connected hits, per enemy and overall.
        hs = p["hit_stats"]
        assert sum(t["connected_hits"] for t in p["per_target"]) == hs["connected_count"]
        assert sum(t["connected_damage"] for t in p["per_target"]) == hs["connected_damage"]
        assert sum(t["against_downed_count"] for t in p["per_target"]) == hs["against_downed_count"]
        assert hs["crit_count"] <= hs["critable_direct_count"] <= hs["direct_count"] <= hs["connected_count"]
        assert hs["direct_damage"] + hs["condition_damage"] <= hs["connected_damage"]


def test_series_have_their_lengths_and_end_at_the_totals(report):
    duration = report["encounter"]["duration_ms"]
    buckets = math.ceil(duration / 1000) + 1
    timeline = report["timeline"]["per_second"]
    assert {k: len(v) for k, v in timeline.items()} == \
        {"cc_applied": duration // 1000 + 1, "downs": duration // 1000 + 1, "squad_damage": duration // 1000 + 1}
    assert sum(timeline["squad_damage"]) == sum(p["damage"]["total"] for p in report["players"])
    assert sum(timeline["downs"]) >= sum(p["downs_dealt"] for p in report["players"])
    for p in report["players"]:
        ps = p["per_second"]
        for key in ("damage", "damage_taken", "power_damage_taken"):
            assert _cumulative(ps[key], buckets), key
        assert ps["damage"][-1] == p["damage"]["total"]
        assert ps["damage_taken"][-1] == p["damage_taken"]
        assert all(a <= b for a, b in zip(ps["power_damage_taken"], ps["damage_taken"]))
        for t in ps["per_target"]:
            assert _cumulative(t["damage"], buckets) and _cumulative(t["power_damage"], buckets)
            assert t["power_damage"][-1] <= t["damage"][-1]
        assert {t["enemy_id"]: t["damage"][-1] for t in ps["per_target"]} == \
            {t["enemy_id"]: t["damage"] for t in _dps_targets(p)}


def test_rotation_agrees_with_the_aftercast_summary(report):
    for p in report["players"]:
        casts = [c for entry in p["rotation"] for c in entry["casts"]]
        assert all(c["duration_ms"] >= 2 and -1.0 <= c["quickness"] <= 1.0 for c in casts)
        # Only a cancelled cast has negative time gained (minus its duration); only casts that
        # started inside the log count.
        inside = [c for c in casts if c["cast_time_ms"] >= 0]
        wasted = [c for c in inside if c["time_gained_ms"] < 0]
        assert all(c["time_gained_ms"] == -c["duration_ms"] for c in wasted)
        ac = p["aftercast"]
        assert ac["wasted_count"] == len(wasted)
        assert ac["wasted_ms"] == sum(c["duration_ms"] for c in wasted)
        assert ac["saved_ms"] == sum(c["time_gained_ms"] for c in inside if c["time_gained_ms"] > 0)
