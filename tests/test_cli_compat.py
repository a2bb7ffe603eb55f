"""--compat: the keys the community's top-stats tools read, added to an EI document and nothing else
changed but the target names; checked on a small hand-made document whose figures are worked out
beside it."""

import copy
import datetime

import pytest

import cli_helpers  # noqa: F401  (finds the package)
from tessar_cli.compat import compat, duration_text, time_end

PLUS2 = datetime.timezone(datetime.timedelta(hours=2))
DURATION = 125_340

EI = {
    "durationMS": DURATION,
    "eliteInsightsVersion": None,
    "fightName": "Detailed WvW - Eternal Battlegrounds",
    "recordedBy": None,
    "skillMap": {"s5": {"canCrit": True, "isSwap": False, "name": "Strike"},
                 "s736": {"autoAttack": True, "canCrit": False, "isSwap": False, "name": "Bleeding"}},
    "success": True,
    "players": [{
        "account": ":Alpha.1", "character_name": "Alpha",
        "activeTimes": [DURATION // 2],
        "buffUptimes": [{"buffData": [{"presence": 50.0, "uptime": 10.0}], "id": 740},     # Might: stacks
                        {"buffData": [{"presence": 0.0, "uptime": 80.0}], "id": 1187}],    # Quickness: %
        "damage1S": [[0, 500, 1500]],
        "dpsAll": [{"breakbarDamage": 0, "damage": 1500, "dps": 12}],
        "dpsTargets": [[{"damage": 1000, "dps": 8}], [{"damage": 500, "dps": 4}]],
        "statsAll": [{"killed": 1}],
        "statsTargets": [[{"downed": 1, "killed": 1, "totalDmg": 1000}], [{"downed": 2, "killed": 0, "totalDmg": 500}]],
        "targetDamage1S": [[[0, 400, 1000]], [[0, 100, 500]]],
        "targetPowerDamage1S": [[[0, 400, 800]], [[0, 0, 400]]],
        "targetDamageDist": [[[{"hits": 2, "id": 5, "totalDamage": 800}]], [[]]],
        "totalDamageDist": [[{"hits": 3, "id": 5, "indirectDamage": False, "totalDamage": 1000},
                             {"hits": 5, "id": 736, "indirectDamage": True, "totalDamage": 300},      # a condition
                             {"hits": 1, "id": 40000, "indirectDamage": True, "totalDamage": 200}]],  # flagged
        "totalDamageTaken": [[{"hits": 2, "id": 5, "totalDamage": 100},
                              {"connectedHits": 1, "hits": 2, "id": 19426, "totalDamage": 40},
                              {"hits": 1, "id": 40000, "totalDamage": 7}]],
    }],
    "targets": [
        {"id": 144, "instanceID": 42, "name": "Gamma", "profession": "Scourge"},
        {"combatReplayData": {"dead": [], "down": [[10, 20]]}, "firstAware": 5, "id": 145, "name": "Delta",
         "profession": None, "rotation": [{"id": 1}]},
    ],
}

ADDED = {
    "timeEnd": "2026-04-30 20:17:05 +02:00",
    "duration": "02m 05s 340ms",
    "recordedAccountBy": "",
    "uploadLinks.0": "",
    "combatReplayMetaData.inchToPixel": 1.0,
    "combatReplayMetaData.pollingRate": 300,
    "skillMap.s5.autoAttack": False,
    "players.0.name": "Alpha",
    # condition damage 300 + 200 (the indirect entries), power 1500 - 500
    "players.0.dpsAll.0.condiDamage": 500,
    "players.0.dpsAll.0.powerDamage": 1000,
    "players.0.statsAll.0.totalDmg": 1500,
    "players.0.statsAll.0.directDmg": 1000,
    "players.0.dpsTargets.0.0.powerDamage": 800, "players.0.dpsTargets.0.0.condiDamage": 200,
    "players.0.dpsTargets.0.0.breakbarDamage": 0,
    "players.0.dpsTargets.1.0.powerDamage": 400, "players.0.dpsTargets.1.0.condiDamage": 100,
    "players.0.dpsTargets.1.0.breakbarDamage": 0,
    # per second 1500 - (1000 - 800) - (500 - 400), 500 - 0 - 100
    "players.0.powerDamage1S.0.0": 0, "players.0.powerDamage1S.0.1": 400, "players.0.powerDamage1S.0.2": 1200,
    # active half the fight: uptimes doubled; Might's stack count is not capped, Quickness is at 100
    "players.0.buffUptimesActive.0.id": 740,
    "players.0.buffUptimesActive.0.buffData.0.presence": 50.0,
    "players.0.buffUptimesActive.0.buffData.0.uptime": 20.0,
    "players.0.buffUptimesActive.1.id": 1187,
    "players.0.buffUptimesActive.1.buffData.0.presence": 0.0,
    "players.0.buffUptimesActive.1.buffData.0.uptime": 100.0,
    "players.0.targetDamageDist.0.0.0.connectedHits": 2,
    "players.0.targetDamageDist.0.0.0.shieldDamage": 0,
    "players.0.targetDamageDist.0.0.0.critDamage": 0,
    **{f"players.0.totalDamageTaken.0.{i}.{key}": 0 for i in range(3)
       for key in ("shieldDamage", "glance", "blocked", "evaded", "missed", "invulned", "interrupted")},
    "players.0.totalDamageTaken.0.0.connectedHits": 2,   # 19426 keeps the connected count it has
    "players.0.totalDamageTaken.0.2.connectedHits": 1,
    "players.0.totalDamageTaken.0.0.indirectDamage": False,
    "players.0.totalDamageTaken.0.1.indirectDamage": True,   # Torment is a condition
    "players.0.totalDamageTaken.0.2.indirectDamage": True,   # flagged in a totalDamageDist
    # downs and deaths: the players' statsTargets, or the replay's intervals when present
    "targets.0.defenses.0.downCount": 1, "targets.0.defenses.0.deadCount": 1,
    "targets.1.defenses.0.downCount": 1, "targets.1.defenses.0.deadCount": 0,
    "targets.0.rotation": [], "targets.0.firstAware": 0, "targets.0.lastAware": DURATION,
    "targets.1.lastAware": DURATION,
}


def flat(value, path=""):
    """{dotted path: leaf} of a JSON value; empty containers are leaves."""
    if isinstance(value, (dict, list)) and value:
        items = value.items() if isinstance(value, dict) else enumerate(value)
        return {k: v for key, item in items for k, v in flat(item, f"{path}.{key}" if path else str(key)).items()}
    return {path: value}


def sorted_everywhere(value):
    if isinstance(value, dict):
        return list(value) == sorted(value) and all(map(sorted_everywhere, value.values()))
    return all(map(sorted_everywhere, value)) if isinstance(value, list) else True


def test_compat_adds_exactly_the_tools_keys_and_renames_targets():
    before = copy.deepcopy(EI)
    out = compat(EI, "20260430-201500.zevtc", tz=PLUS2)
    assert EI == before  # the input is not changed
    old, new = flat(EI), flat(out)
    assert {p: new[p] for p in new.keys() - old.keys()} == ADDED
    assert {p for p in old if new.get(p, object()) != old[p]} == {"targets.0.name", "targets.1.name"}
    assert [t["name"] for t in out["targets"]] == ["Scourge pl-42", "Unknown pl-0"]
    assert sorted_everywhere(out)


def test_compat_keeps_what_the_document_has():
    doc = dict(EI, recordedBy=":Rec.1", combatReplayMetaData={"inchToPixel": 0.5, "pollingRate": 300},
               players=[dict(EI["players"][0], activeTimes=[0])])
    out = compat(doc, "x.zevtc", tz=PLUS2)
    assert out["recordedAccountBy"] == ":Rec.1"
    assert out["combatReplayMetaData"] == {"inchToPixel": 0.5, "pollingRate": 300}
    # no active time known: the uptimes over the whole fight
    assert out["players"][0]["buffUptimesActive"] == EI["players"][0]["buffUptimes"]


@pytest.mark.parametrize("name, ms, tz, expected", [
    ("20260430-201500.zevtc", 125_340, PLUS2, "2026-04-30 20:17:05 +02:00"),
    ("20261231-235959.zevtc", 1_000, datetime.timezone(-datetime.timedelta(hours=5, minutes=30)),
     "2027-01-01 00:00:00 -05:30"),
    ("wvw-20260430.zevtc", 1_000, PLUS2, "1970-01-01 00:00:00 +00:00"),     # no time in the name
    ("20261399-201500.zevtc", 1_000, PLUS2, "1970-01-01 00:00:00 +00:00"),  # digits that are no date
    ("99991231-235959.zevtc", 10_000, PLUS2, "1970-01-01 00:00:00 +00:00"),  # past the clock's end
    ("squad_20260329-015900_eb.zevtc", 120_000, "Europe/Berlin", "2026-03-29 03:01:00 +02:00"),  # DST
])
def test_time_end(name, ms, tz, expected):
    if isinstance(tz, str):
        zoneinfo = pytest.importorskip("zoneinfo")
        try:
            tz = zoneinfo.ZoneInfo(tz)
        except zoneinfo.ZoneInfoNotFoundError:
            pytest.skip("no time-zone database")
    assert time_end(name, ms, tz) == expected


@pytest.mark.parametrize("ms, text", [(0, "00m 00s 000ms"), (125_340, "02m 05s 340ms"), (6_000_000, "100m 00s 000ms")])
def test_duration_text(ms, text):
    assert duration_text(ms) == text
