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
    ev = fight.events
    assert np.all(np.diff(ev["time"].astype(np.int64)) >= 0)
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
    for e, t in zip(ev[ev["src_master_instance_id"] != 0], rel[ev["src_master_instance_id"] != 0]):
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


def test_new_encoding_writes_buff_damage_as_results_14_and_16():
    ev = synthetic.build_fight(events=3000, seed=4, build=synthetic.NEW_BUILD).events
    buff_damage = ev[(ev["is_statechange"] == 0) & (ev["buff"] == 1)]
    assert set(np.unique(buff_damage["result"])) == {14, 16}
    tessar.parse_bytes(synthetic.generate(events=3000, seed=4, build=synthetic.NEW_BUILD))
