"""The synthetic fight generator: deterministic, exactly sized, well-formed, and readable by tessar."""

import numpy as np
import pytest

import synthetic
from builder import SC

tessar = pytest.importorskip("tessar")


@pytest.fixture(scope="module")
def fight():
    return synthetic.build_fight(events=6000, seed=5)


def test_same_seed_same_bytes_and_exact_size():
    a = synthetic.generate(events=3000, seed=2)
    assert a == synthetic.generate(events=3000, seed=2)
    assert a != synthetic.generate(events=3000, seed=3)
    f = synthetic.build_fight(events=3000, seed=2)
    assert len(f.events) == 3000 and a.endswith(f.events.tobytes())


def test_events_sorted_and_start_with_point_of_view(fight):
    # Sorted by time, except that the buff information sits with time 0 just before the log end,
    # where real logs have it.
    ev = fight.events
    info = ev["is_statechange"] == SC.BUFF_INFO
    assert info.sum() == len(synthetic.BUFF_INFO) and not ev["time"][info].any()
    assert np.all(info[np.argmax(info):-1]) and ev[-1]["is_statechange"] == SC.LOG_END
    assert np.all(np.diff(ev["time"][~info].astype(np.int64)) >= 0)
    assert ev[0]["is_statechange"] == SC.POV and ev[0]["src_agent"] == fight.agents[fight.pov].addr


def test_instance_ids_resolve_to_the_agent_present_at_the_time(fight):
    # Every source instance id and master instance id names the agent that held it at that time,
    # including the id handed from a squad minion to an enemy minion mid-fight.
    holders = {}
    for a in fight.agents:
        holders.setdefault(a.instance_id, []).append(a)
    reused = [i for i, group in holders.items() if len({a.side for a in group}) > 1]
    assert reused, "no instance id passes between agents"
    ev = fight.events
    rel = ev["time"] - np.uint64(fight.t0)
    by_addr = {a.addr: a for a in fight.agents}
    # (Buff information records carry the max stack count in that field.)
    named = (ev["src_master_instance_id"] != 0) & (ev["is_statechange"] != SC.BUFF_INFO)
    for e, t in zip(ev[named], rel[named]):
        minion = by_addr[int(e["src_agent"])]
        owner = [a for a in holders[int(e["src_master_instance_id"])] if a.start <= t < a.end]
        assert owner == [fight.agents[minion.master]]


def test_tessar_reads_the_fight(fight):
    report = tessar.parse_bytes(fight.to_bytes())
    enc = report["encounter"]
    assert enc["map"] == "Eternal Battlegrounds"
    assert enc["recorded_by"] == fight.agents[fight.pov].account
    assert [t["color"] for t in enc["teams"]] == ["blue", "red", "green"]
    assert enc["tick_rate"]["min"] > 0
    squad = [a for a in fight.agents if a.role == "squad"]
    allies = [a for a in fight.agents if a.role == "ally"]
    # One squad member plays two characters of one account.
    assert len(report["players"]) == len({a.account for a in squad}) + len(allies)
    assert [p["character"] for p in report["players"] if p["commander"]] == [fight.agents[fight.commander].character]


CONDITIONS = np.array([720, 721, 722, 723, 727, 736, 737, 738, 742, 791, 861, 19426, 26766, 27705])
BOONS = np.array(list(synthetic.BOONS))
DURATION_BOONS = np.array([b for b in synthetic.BOONS if b not in (740, 1122)])


def _ordinary(ev):
    return ev["is_statechange"] == 0


def _classic_gain(ev):
    """Classic buff applications and extensions: ordinary buff records with a duration and no damage."""
    return (_ordinary(ev) & (ev["is_activation"] == 0) & (ev["is_buff_remove"] == 0) & (ev["buff"] == 1)
            & (ev["buff_damage"] == 0) & (ev["value"] > 0) & (ev["result"] == 0))


def _hit(ev):
    return _ordinary(ev) & (ev["is_activation"] == 0) & (ev["is_buff_remove"] == 0) & ~_classic_gain(ev)


def _strike(ev, *results):
    return _hit(ev) & (ev["buff"] == 0) & np.isin(ev["result"], results)


def _buff_damage(ev):
    return _hit(ev) & (ev["buff"] == 1) & ~np.isin(ev["result"], (10, 12))


def _cond(ev):
    return np.isin(ev["skill_id"], CONDITIONS)


def _cast(ev, new, kinds):
    sc = (67 if min(kinds) <= 2 else 68) if new else 0
    return (ev["is_statechange"] == sc) & np.isin(ev["is_activation"], kinds)


def _removal(ev, new, kind):
    if new:
        return (ev["is_statechange"] == (72 if kind == 1 else 71)) & (ev["is_buff_remove"] == kind)
    return _ordinary(ev) & (ev["is_activation"] == 0) & (ev["is_buff_remove"] == kind)


def _apply(ev, new):
    return (ev["is_statechange"] == SC.BUFF_APPLY) if new else _classic_gain(ev) & (ev["is_offcycle"] == 0)


def _extend(ev, new):
    return (ev["is_statechange"] == SC.BUFF_EXTEND) if new else _classic_gain(ev) & (ev["is_offcycle"] != 0)


def _several_at_once(ev, mask):
    """Whether some application puts several stacks on one target at once."""
    keys = ev[["time", "src_agent", "dst_agent", "skill_id"]][mask]
    return np.array([len(np.unique(keys)) < len(keys)])


def _heal(ev):
    return np.isin(ev["is_statechange"], (40, 49)) & (ev["pad"] == synthetic.HEALING_SIGNATURE)


# Every event kind the analysis reads, per encoding: (name, test(events, new_encoding)).
KINDS = [
    ("critical strike", lambda ev, new: _strike(ev, 1)),
    ("glancing strike", lambda ev, new: _strike(ev, 2)),
    ("flanking strike", lambda ev, new: _strike(ev, 0, 1, 2) & (ev["is_flanking"] == 1)),
    ("moving strike", lambda ev, new: _strike(ev, 0, 1, 2) & (ev["is_moving"] & 2 != 0)),
    ("strike on a downed target", lambda ev, new: _strike(ev, 0, 1, 2) & (ev["is_offcycle"] == 1)),
    ("strike above 90 %", lambda ev, new: _strike(ev, 0, 1, 2) & (ev["is_ninety"] == 1)),
    ("strike above 50 %", lambda ev, new: _strike(ev, 0, 1, 2) & (ev["is_fifty"] == 1)),
    ("non-critable strike", lambda ev, new: _strike(ev, 0, 1) & (ev["skill_id"] == 9292)),
    ("blocked, evaded, interrupted, missed", lambda ev, new: _strike(ev, 3) | _strike(ev, 4) | _strike(ev, 5) | _strike(ev, 7)),
    ("invulnerable strike, both codes", lambda ev, new: _strike(ev, 6) | _strike(ev, 13)),
    ("strike into barrier", lambda ev, new: _strike(ev, 0, 1, 2) & (ev["is_shields"] == 1) & (ev["overstack_value"] > 0)),
    ("strike wholly absorbed", lambda ev, new: _strike(ev, 0, 1, 2) & (ev["is_shields"] == 1) & (ev["value"] == 0)),
    ("friendly fire", lambda ev, new: _hit(ev) & (ev["iff"] == 0) & (ev["value"] + ev["buff_damage"] > 0)),
    ("minion hit", lambda ev, new: _hit(ev) & (ev["src_master_instance_id"] != 0)),
    ("breakbar damage", lambda ev, new: _strike(ev, 10) & (ev["value"] > 0)),
    ("crowd control", lambda ev, new: _hit(ev) & (ev["result"] == 12) & (ev["value"] > 0)),
    ("crowd control as a buff event", lambda ev, new: _hit(ev) & (ev["result"] == 12) & (ev["buff"] == 1)),
    ("downed and killing blow", lambda ev, new: _strike(ev, 9) | _strike(ev, 8)),
    ("condition tick", lambda ev, new: _buff_damage(ev) & _cond(ev) & (ev["buff_damage"] > 0)
     & (np.isin(ev["result"], (14, 15, 17)) if new else (ev["result"] == 0) & (ev["value"] == 0))),
    ("life leech", lambda ev, new: _buff_damage(ev) & ~_cond(ev)
     & (np.isin(ev["result"], (16, 18)) if new else np.isin(ev["is_offcycle"], (3, 5)))),
    ("other power buff damage", lambda ev, new: _buff_damage(ev) & ~_cond(ev)
     & (np.isin(ev["result"], (14, 15, 17)) if new else np.isin(ev["is_offcycle"], (0, 4)))),
    ("buff damage on a downed target", lambda ev, new: _buff_damage(ev)
     & ((ev["is_offcycle"] == 1) if new else (ev["pad"] & 0xFF == 1))),
    ("invulnerable condition tick", lambda ev, new: _buff_damage(ev) & _cond(ev)
     & (np.isin(ev["result"], (6, 13)) if new else np.isin(ev["result"], (1, 2, 3, 4)))),
    ("buff damage into barrier", lambda ev, new: _buff_damage(ev) & (ev["is_shields"] == 1)),
    ("velocity while moving", lambda ev, new: (ev["is_statechange"] == SC.VELOCITY) & (ev["dst_agent"] != 0)),
    ("velocity standing still", lambda ev, new: (ev["is_statechange"] == SC.VELOCITY) & (ev["dst_agent"] == 0)),
    ("facing", lambda ev, new: ev["is_statechange"] == SC.FACING),
    ("down, death, rally", lambda ev, new: np.isin(ev["is_statechange"], (3, 4, 5))),
    ("full-health update", lambda ev, new: (ev["is_statechange"] == 8) & (ev["dst_agent"] == 10000)),
    ("cast start, normal and quickness", lambda ev, new: _cast(ev, new, (1,)) | _cast(ev, new, (2,))),
    ("cast end: saved, cancelled, reset", lambda ev, new: _cast(ev, new, (3, 6)) | _cast(ev, new, (4,)) | _cast(ev, new, (5,))),
    ("dodge", lambda ev, new: _cast(ev, new, (1, 2)) & (ev["skill_id"] == 23275)),
    ("resurrect", lambda ev, new: _cast(ev, new, (1, 2)) & (ev["skill_id"] == 1066)),
    ("stun break", lambda ev, new: ev["is_statechange"] == 56),
    ("boon stripped by a pet", lambda ev, new: _removal(ev, new, 1) & (ev["dst_master_instance_id"] != 0)),
    ("stability stripped, several stacks", lambda ev, new: _removal(ev, new, 1) & (ev["skill_id"] == 1122) & (ev["result"] >= 2)),
    ("condition cleansed", lambda ev, new: _removal(ev, new, 1) & _cond(ev) & (ev["dst_agent"] != 0)),
    ("movement-impairing stack", lambda ev, new: _removal(ev, new, 2) & (ev["is_shields"] == 1)
     & (ev["overstack_value"] >> 16 != 0)),
    ("manual removal", lambda ev, new: _removal(ev, new, 3)),
    ("healing extension", lambda ev, new: ev["is_statechange"] == 49),
    ("heal in the older record form", lambda ev, new: _heal(ev) & (ev["is_statechange"] == 40)),
    ("heal copy that is not primary", lambda ev, new: _heal(ev) & (ev["is_offcycle"] & 0x40 != 0)),
    ("boon given to another player", lambda ev, new: _apply(ev, new) & np.isin(ev["skill_id"], BOONS)
     & (ev["src_agent"] != ev["dst_agent"]) & (ev["iff"] == 0)),
    ("Might, several stacks at once", lambda ev, new: _several_at_once(ev, _apply(ev, new) & (ev["skill_id"] == 740))),
    ("Stability, several stacks at once", lambda ev, new: _several_at_once(ev, _apply(ev, new) & (ev["skill_id"] == 1122))),
    ("intensity condition on an opponent", lambda ev, new: _apply(ev, new) & np.isin(ev["skill_id"], (736, 737, 738))
     & (ev["iff"] == 1)),
    ("duration condition on an opponent", lambda ev, new: _apply(ev, new) & np.isin(ev["skill_id"], (720, 722, 791))
     & (ev["iff"] == 1)),
    ("boon extension", lambda ev, new: _extend(ev, new) & np.isin(ev["skill_id"], BOONS)),
    ("proc buff refreshed", lambda ev, new: _extend(ev, new) & np.isin(ev["skill_id"], list(synthetic.PROC_BUFFS))),
    ("initial boon", lambda ev, new: (ev["is_statechange"] == SC.BUFF_INITIAL) & np.isin(ev["skill_id"], BOONS)),
    ("initial buff without an end", lambda ev, new: (ev["is_statechange"] == SC.BUFF_INITIAL)
     & (ev["value"] == synthetic.PERMANENT)),
    ("queued boon stack becomes active", lambda ev, new: (ev["is_statechange"] == SC.STACK_ACTIVE)
     & np.isin(ev["skill_id"], DURATION_BOONS)),
    ("Stability stack reported active", lambda ev, new: (ev["is_statechange"] == SC.STACK_ACTIVE) & (ev["skill_id"] == 1122)),
    ("Regeneration stack reset", lambda ev, new: (ev["is_statechange"] == SC.STACK_RESET) & (ev["skill_id"] == 718)),
    ("buff information beyond 99 stacks", lambda ev, new: (ev["is_statechange"] == SC.BUFF_INFO)
     & (ev["src_master_instance_id"] > 99)),
    ("Stability stack taken by an opponent", lambda ev, new: _removal(ev, new, 2) & (ev["skill_id"] == 1122)
     & (ev["dst_agent"] != 0) & (ev["iff"] == 1)),
]


@pytest.fixture(scope="module", params=[synthetic.CLASSIC_BUILD, synthetic.NEW_BUILD])
def encoded(request):
    """A fight in each encoding, and whether it is the new one."""
    return synthetic.build_fight(events=20_000, seed=4, build=request.param), request.param == synthetic.NEW_BUILD


def test_every_event_kind_is_written_in_both_encodings(encoded):
    fight, new = encoded
    ev = fight.events
    missing = [name for name, test in KINDS if not test(ev, new).any()]
    assert missing == []
    # The new encoding carries casts and buff changes only as state changes.
    if new:
        assert not (_ordinary(ev) & ((ev["is_activation"] != 0) | (ev["is_buff_remove"] != 0))).any()
        assert not _classic_gain(ev).any()
    else:
        assert not np.isin(ev["is_statechange"], (67, 68, 69, 70, 71, 72)).any()
    # A cast that began before the log: an end whose duration reaches back past the first event.
    ends = _cast(ev, new, (3, 4, 5, 6))
    assert ((ev["time"][ends] - ev["time"][0]).astype(np.int64) < ev["value"][ends]).any()


def test_buff_events_name_stacks_applied_before_them(encoded):
    # Extensions, removals and stack state changes all name a stack (buff, holder, stack id) that
    # an application or the log start put there earlier; every stack has its own id.
    fight, new = encoded
    ev = fight.events
    sc = ev["is_statechange"]
    gained = _apply(ev, new) | (sc == SC.BUFF_INITIAL)
    applied = {}
    for skill, holder, stack, t in zip(*(ev[f][gained].tolist() for f in ("skill_id", "dst_agent", "pad", "time"))):
        applied[(skill, holder, stack)] = t
    assert len(applied) == gained.sum()
    later = [(_extend(ev, new), "dst_agent", "pad"), (sc == SC.STACK_RESET, "src_agent", "pad"),
             (sc == SC.STACK_ACTIVE, "src_agent", "dst_agent")]
    later += [(_removal(ev, new, kind), "src_agent", "pad") for kind in (1, 2, 3)]
    for mask, holder, stack in later:
        assert mask.any()
        for skill, h, s, t in zip(*(ev[f][mask].tolist() for f in ("skill_id", holder, stack, "time"))):
            assert applied[(skill, h, s & 0xFFFFFFFF)] <= t


@pytest.mark.parametrize("build", [synthetic.CLASSIC_BUILD, synthetic.NEW_BUILD])
def test_every_statistic_of_the_analysis_core_sees_data(build):
    # The fight reaches every counter of the player blocks. The new encoding has no ordinary
    # single-stack removals, so movement-impairing pressure stays zero there.
    fight = synthetic.build_fight(events=60_000, seed=3, build=build)
    report = tessar.parse_bytes(fight.to_bytes(), skill_damage=True, rotation=True)
    totals = {}
    for p in report["players"]:
        for block in ("hit_stats", "defenses", "downs_contribution", "downed_by", "support", "aftercast", "cc"):
            for key, value in p[block].items():
                totals[f"{block}.{key}"] = totals.get(f"{block}.{key}", 0) + value
        for key in ("downs_dealt", "kills_dealt", "downs_taken", "deaths", "damage_taken"):
            totals[key] = totals.get(key, 0) + p[key]
        for entry in p["per_target"]:
            for key, value in entry.items():
                totals[f"per_target.{key}"] = totals.get(f"per_target.{key}", 0) + value
        for key, value in p["healing"].items():
            totals[f"healing.{key}"] = totals.get(f"healing.{key}", 0) + value
    expected_zero = (["downed_by.movement_impairing", "downs_contribution.movement_impairing"]
                     if build == synthetic.NEW_BUILD else [])
    assert sorted(k for k, v in totals.items() if v == 0) == expected_zero
    assert any(p["rotation"] for p in report["players"])
    # Every player lists the twelve boons; each boon is carried, and given to oneself, the group
    # and the squad, by someone, with some of it wasted. Neither warning applies: the fight has
    # buff events in either encoding and heals of the healing extension.
    assert all([b["id"] for b in p["boons"]] == list(synthetic.BOONS) for p in report["players"])
    for k, boon in enumerate(synthetic.BOONS):
        entries = [p["boons"][k] for p in report["players"]]
        assert any(e["presence_pct"] > 0 for e in entries), boon
        for key in ("self_pct", "group_pct", "squad_pct", "self_wasted", "group_wasted", "squad_wasted"):
            assert any(e["generation"].get(key, 0) > 0 for e in entries), (boon, key)
        assert ("avg_stacks" in entries[0]) == (boon in (740, 1122))
    assert "warnings" not in report
