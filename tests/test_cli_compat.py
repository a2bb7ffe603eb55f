"""--compat: the keys the community's top-stats tools read, added to an EI document. A small hand-made
document shows what is added and changed and nothing else; a synthetic fight checks every key the
tools read against the native Report; a fight without enemy players and the real logs check that
every file has every key."""

import copy
import datetime
import json

import pytest

import cli_helpers  # noqa: F401  (finds the package)
import synthetic
import tessar
from builder import SC, Log, zevtc
from reallogs import all_real_logs
from tessar_cli.compat import NO_TIME, compat, duration_text, fight_times
from tessar_cli.compat.players import UNKNOWN_DEFENSES, UNKNOWN_PER_TARGET, UNKNOWN_STATS, UNKNOWN_SUPPORT
from tessar_cli.worker import COMPAT_FLAGS, Job, render

PLUS2 = datetime.timezone(datetime.timedelta(hours=2))
DURATION = 125_340
WIKI = "https://wiki.guildwars2.com/wiki/Special:FilePath/"

EI = {
    "buffMap": {"b740": {"name": "Might", "stacking": True}, "b736": {"name": "Bleeding", "stacking": True}},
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
        "buffUptimes": [{"buffData": [{"presence": 50.0, "uptime": 10.0}], "id": 740,     # Might: stacks
                         "states": [[0, 0], [10, 3]]},
                        {"buffData": [{"presence": 0.0, "uptime": 80.0}], "id": 1187}],    # Quickness: %
        "damage1S": [[0, 500, 1500]],
        "defenses": [{"conditionDamageTakenCount": 1, "powerDamageTakenCount": 2}],
        "dpsAll": [{"breakbarDamage": 0, "damage": 1500, "dps": 12}],
        "dpsTargets": [[{"damage": 1000, "dps": 8}], [{"damage": 500, "dps": 4}]],
        "rotation": [{"id": 5, "skills": [{"duration": 900}]},
                     {"id": 1066, "skills": [{"duration": 1500}, {"duration": 250}]}],   # resurrects
        "statsAll": [{"killed": 1}],
        "statsTargets": [[{"downed": 1, "killed": 1, "totalDmg": 1000}],
                         [{"downed": 2, "killed": 0, "totalDmg": 500}]],
        "support": [{"stunBreak": 3}],
        "targetDamage1S": [[[0, 400, 1000]], [[0, 100, 500]]],
        "targetPowerDamage1S": [[[0, 400, 800]], [[0, 0, 400]]],
        "targetDamageDist": [[[{"hits": 2, "id": 5, "totalDamage": 800}, {"hits": 4, "id": 736, "totalDamage": 200}]],
                             [[]]],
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
    "timeStart": "2026-04-30 20:15:00 +02:00",
    "timeEnd": "2026-04-30 20:17:05 +02:00",
    "duration": "02m 05s 340ms",
    "recordedAccountBy": "",
    "uploadLinks.0": "",
    "usedExtensions": [],
    "combatReplayMetaData.inchToPixel": 1.0,
    "combatReplayMetaData.pollingRate": 300,
    "buffMap.b740.classification": "Boon", "buffMap.b740.icon": WIKI + "Might.png",
    "buffMap.b736.classification": "Condition", "buffMap.b736.icon": WIKI + "Bleeding.png",
    "skillMap.s5.autoAttack": False,
    "skillMap.s5.icon": "", "skillMap.s736.icon": WIKI + "Bleeding.png",
    **{f"skillMap.{s}.{flag}": False for s in ("s5", "s736")
       for flag in ("isTraitProc", "isGearProc", "isUnconditionalProc")},
    "players.0.name": "Alpha",
    # condition damage 300 + 200 (the indirect entries), power 1500 - 500
    "players.0.dpsAll.0.condiDamage": 500,
    "players.0.dpsAll.0.powerDamage": 1000,
    "players.0.statsAll.0.totalDmg": 1500,
    "players.0.statsAll.0.directDmg": 1000,
    **{f"players.0.statsAll.0.{key}": 0 for key in UNKNOWN_STATS},
    # per target: the direct skills' damage (Bleeding is not direct)
    "players.0.statsTargets.0.0.directDmg": 800, "players.0.statsTargets.1.0.directDmg": 0,
    **{f"players.0.statsTargets.{t}.0.{key}": 0 for t in (0, 1) for key in UNKNOWN_PER_TARGET},
    "players.0.defenses.0.damageTakenCount": 3,
    "players.0.defenses.0.stunBreak": 3,
    **{f"players.0.defenses.0.{key}": 0 for key in UNKNOWN_DEFENSES},
    "players.0.support.0.resurrectTime": 1.75,
    **{f"players.0.support.0.{key}": 0 for key in UNKNOWN_SUPPORT},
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
    **{f"players.0.targetDamageDist.0.0.{i}.{key}": value for i, hits in enumerate((2, 4))
       for key, value in (("connectedHits", hits), ("shieldDamage", 0), ("critDamage", 0))},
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
    out = compat(copy.deepcopy(EI), "20260430-201500.zevtc", tz=PLUS2)
    old, new = flat(EI), flat(out)
    assert {p: new[p] for p in new.keys() - old.keys()} == ADDED
    changed = {p: new.get(p) for p in old if new.get(p, object()) != old[p]}
    assert changed == {"targets.0.name": "Scourge pl-42", "targets.1.name": "Unknown pl-0",
                       "players.0.account": "Alpha.1"}


def test_compat_keeps_what_the_document_has():
    doc = dict(copy.deepcopy(EI), recordedBy=":Rec.1", combatReplayMetaData={"inchToPixel": 0.5, "pollingRate": 300})
    doc["players"][0]["activeTimes"] = [0]
    out = compat(doc, "x.zevtc", tz=PLUS2, modified=0)
    assert (out["recordedBy"], out["recordedAccountBy"]) == ("Rec.1", "Rec.1")
    assert out["combatReplayMetaData"] == {"inchToPixel": 0.5, "pollingRate": 300}
    # no active time known: the uptimes over the whole fight
    assert out["players"][0]["buffUptimesActive"] == [{"buffData": b["buffData"], "id": b["id"]}
                                                      for b in EI["players"][0]["buffUptimes"]]


UTC = datetime.timezone.utc
MAY_1 = datetime.datetime(2026, 5, 1, tzinfo=UTC).timestamp()


@pytest.mark.parametrize("name, ms, modified, tz, expected", [
    ("20260430-201500.zevtc", 125_340, MAY_1, PLUS2, ("2026-04-30 20:15:00 +02:00", "2026-04-30 20:17:05 +02:00")),
    ("20261231-235959.zevtc", 1_000, None, datetime.timezone(-datetime.timedelta(hours=5, minutes=30)),
     ("2026-12-31 23:59:59 -05:30", "2027-01-01 00:00:00 -05:30")),
    # the name has no time, or digits that are no date, or a date past the clock's end: the file's
    # time is the end
    ("wvw-20260430.zevtc", 90_000, MAY_1, PLUS2, ("2026-05-01 01:58:30 +02:00", "2026-05-01 02:00:00 +02:00")),
    ("20261399-201500.zevtc", 1_000, MAY_1, UTC, ("2026-04-30 23:59:59 +00:00", "2026-05-01 00:00:00 +00:00")),
    ("99991231-235959.zevtc", 10_000, MAY_1, UTC, ("2026-04-30 23:59:50 +00:00", "2026-05-01 00:00:00 +00:00")),
    ("wvw.zevtc", 1_000, None, PLUS2, (NO_TIME, NO_TIME)),      # nothing to go by
    ("wvw.zevtc", 1_000, 1e20, PLUS2, (NO_TIME, NO_TIME)),      # a file time the clock cannot hold
    ("squad_20260329-015900_eb.zevtc", 120_000, None, "Europe/Berlin",                          # DST
     ("2026-03-29 01:59:00 +01:00", "2026-03-29 03:01:00 +02:00")),
])
def test_fight_times(name, ms, modified, tz, expected):
    if isinstance(tz, str):
        zoneinfo = pytest.importorskip("zoneinfo")
        try:
            tz = zoneinfo.ZoneInfo(tz)
        except zoneinfo.ZoneInfoNotFoundError:
            pytest.skip("no time-zone database")
    assert fight_times(name, ms, modified, tz) == expected


@pytest.mark.parametrize("ms, text", [(0, "00m 00s 000ms"), (125_340, "02m 05s 340ms"),
                                      (6_000_000, "100m 00s 000ms")])
def test_duration_text(ms, text):
    assert duration_text(ms) == text


# --- every key the tools read, against the native Report -----------------------------------------

# Skills of the synthetic fight whose damage arrives as buff damage: its conditions and two procs.
BUFF_DAMAGE = {*synthetic.CONDITIONS, *synthetic.OTHER_CONDITIONS, synthetic.LIFE_LEECH_SKILL,
               synthetic.OTHER_POWER_SKILL}
NAME = "20260430-201500.zevtc"


def target_skills(p, target_id):
    return next((e["skills"] for e in p["skill_damage"]["per_target"] if e["enemy_id"] == target_id), [])


def casts(p, skill_id):
    return [c for e in p["rotation"] if e["skill_id"] == skill_id for c in e["casts"]]


def local_time(start, ms=0):
    moment = (start + datetime.timedelta(milliseconds=ms)).astimezone()
    offset = f"{moment:%z}"
    return f"{moment:%Y-%m-%d %H:%M:%S} {offset[:3]}:{offset[3:]}"


START = datetime.datetime(2026, 4, 30, 20, 15)  # from NAME, the recorder's local time

# What the tools read: (path in the compat file, the figure from the native Report). In a path, P
# stands for every player and T for every target; * collects over a list or an object's values;
# a trailing ? asks only whether the value is not empty. A figure is a value, or a function of
# (Report, the Report's player P, the id of target T). Figures the module does not report in the
# tools' form are 0 (README's compat section).
TOOLS_KEYS = [
    ("players.P.statsTargets.T.0.directDmg",
     lambda r, p, t: sum(s["total"] for s in target_skills(p, t) if s["skill_id"] not in BUFF_DAMAGE)),
    ("players.P.statsTargets.T.0.connectedDirectDamageCount", 0),
    ("players.P.statsTargets.T.0.critableDirectDamageCount", 0),
    ("players.P.statsTargets.T.0.criticalRate", 0),
    ("players.P.statsTargets.T.0.criticalDmg", 0),
    ("players.P.statsTargets.T.0.flankingRate", 0),
    ("players.P.statsTargets.T.0.glanceRate", 0),
    ("players.P.statsTargets.T.0.missed", 0),
    ("players.P.statsTargets.T.0.evaded", 0),
    ("players.P.statsTargets.T.0.blocked", 0),
    ("players.P.statsTargets.T.0.invulned", 0),
    ("players.P.statsTargets.T.0.againstDownedDamage", 0),
    ("players.P.statsTargets.T.0.appliedCrowdControl", 0),
    ("players.P.statsTargets.T.0.appliedCrowdControlDuration", 0),
    ("players.P.statsTargets.T.0.appliedCrowdControlDownContribution", 0),
    ("players.P.statsAll.0.distToCom", 0),
    ("players.P.statsAll.0.swapCount", 0),
    ("players.P.defenses.0.damageTakenCount",
     lambda r, p, t: p["defenses"]["power_count"] + p["defenses"]["condition_count"]),
    ("players.P.defenses.0.downedDamageTaken", 0),
    ("players.P.defenses.0.downedDamageTakenCount", 0),
    ("players.P.defenses.0.conditionCleanses", 0),
    ("players.P.defenses.0.stunBreak", lambda r, p, t: p["cc"]["stun_breaks"]),
    ("players.P.support.0.condiCleanseTime", 0),
    ("players.P.support.0.condiCleanseTimeSelf", 0),
    ("players.P.support.0.boonStripDownContribution", 0),
    ("players.P.support.0.boonStripDownContributionTime", 0),
    ("players.P.support.0.resurrectTime", lambda r, p, t: sum(c["duration_ms"] for c in casts(p, 1066)) / 1000),
    ("usedExtensions.*.name", ["Healing Stats"]),
    ("usedExtensions.0.runningExtension", lambda r, p, t: [
        q["character"] for q in r["players"] if q["healing"]["healing_out_total"] or q["healing"]["barrier_out"]
        or q["account"] == r["encounter"]["recorded_by"]]),
    ("players.P.extHealingStats.alliedHealingDist", lambda r, p, t: [[[]]] * len(r["players"])),
    ("players.P.extBarrierStats.alliedBarrierDist", lambda r, p, t: [[[]]] * len(r["players"])),
    ("buffMap.b1122.classification", "Boon"),
    ("buffMap.b736.classification", "Condition"),
    ("buffMap.b1122.icon", WIKI + "Stability.png"),
    ("skillMap.s736.icon", WIKI + "Bleeding.png"),
    ("skillMap.*.isTraitProc", lambda r, p, t: [False] * len(r["skill_map"])),
    ("skillMap.*.isGearProc", lambda r, p, t: [False] * len(r["skill_map"])),
    ("skillMap.*.isUnconditionalProc", lambda r, p, t: [False] * len(r["skill_map"])),
    ("players.P.account", lambda r, p, t: p["account"][1:]),
    ("recordedBy", lambda r, p, t: r["encounter"]["recorded_by"][1:]),
    ("recordedAccountBy", lambda r, p, t: r["encounter"]["recorded_by"][1:]),
    ("players.P.rotation.*.id", lambda r, p, t: [e["skill_id"] for e in p["rotation"]]),
    ("players.P.damageModifiers.*.id", lambda r, p, t: [m["id"] for m in p["damage_mods"]["outgoing"]]),
    ("damageModMap.*.name",
     lambda r, p, t: [m["name"] for _, m in sorted((f"d{k}", m) for k, m in r["damage_mod_map"].items())]),
    ("players.P.combatReplayData.positions?",
     lambda r, p, t: bool(r["replay"]["tracks"][r["players"].index(p)]["samples"])),
    ("timeStart", lambda r, p, t: local_time(START)),
    ("timeEnd", lambda r, p, t: local_time(START, r["encounter"]["duration_ms"])),
]
# Only in logs recorded with the healing extension, as in the EI layout.
HEALING_ONLY = ("usedExtensions.*", "usedExtensions.0.", "players.P.extHealingStats.", "players.P.extBarrierStats.")


def at(doc, path, player=0, target=0):
    """The value at `path` (the TOOLS_KEYS form) in `doc`; KeyError or IndexError when absent."""
    def walk(value, keys):
        if not keys:
            return value
        key, rest = keys[0], keys[1:]
        if key == "*":
            return [walk(v, rest) for v in (value.values() if isinstance(value, dict) else value)]
        key = {"P": player, "T": target}.get(key, key)
        return walk(value[int(key)] if isinstance(value, list) else value[key], rest)
    value = walk(doc, path.rstrip("?").split("."))
    return bool(value) if path.endswith("?") else value


def compat_file(path):
    return json.loads(render(Job(str(path), action="ei", compat=True)))


@pytest.fixture(scope="module")
def synthetic_fight(tmp_path_factory):
    """A synthetic fight (enemy players, a commander, resurrects, stun breaks, the healing extension)
    named by its recorder's start time, its compat file and its native Report."""
    path = tmp_path_factory.mktemp("compat") / NAME
    synthetic.write(path, events=20_000, seed=3)
    return compat_file(path), tessar.parse_file(str(path), **dict.fromkeys(COMPAT_FLAGS, True))


def test_every_tools_key_against_the_native_report(synthetic_fight):
    doc, report = synthetic_fight
    assert doc["targets"] and doc["usedExtensions"]
    wrong = []
    for path, figure in TOOLS_KEYS:
        tokens = path.rstrip("?").split(".")
        for p in range(len(doc["players"])) if "P" in tokens else [0]:
            for t in range(len(doc["targets"])) if "T" in tokens else [0]:
                expected = (figure(report, report["players"][p], doc["targets"][t]["id"]) if callable(figure)
                            else figure)
                value = at(doc, path, p, t)
                if value != expected:
                    wrong.append((path, p, t, value, expected))
    assert wrong == []
    # and the figures are not all trivial in this fight
    stats = [at(doc, path, p, t) for path in ("players.P.statsTargets.T.0.directDmg",
                                              "players.P.support.0.resurrectTime", "players.P.defenses.0.stunBreak")
             for p in range(len(doc["players"])) for t in range(len(doc["targets"]))]
    assert sum(1 for v in stats if v) > 3


def present(doc):
    """The paths of TOOLS_KEYS that `doc` lacks (for its first player and target, and for every entry
    of the buff and skill maps, whose ids differ from log to log)."""
    healing = bool(doc["usedExtensions"])
    missing = []
    for path, _ in TOOLS_KEYS:
        if healing or not path.startswith(HEALING_ONLY):
            map_name, _, rest = path.partition(".")
            try:
                at(doc, f"{map_name}.*.{rest.partition('.')[2]}" if map_name in ("buffMap", "skillMap") else path)
            except (KeyError, IndexError):
                missing.append(path)
    return missing


def no_enemy_fight(tmp_path):
    """Two squad players on green hitting an NPC; no enemy player."""
    me, ally, npc = 0x10, 0x11, 0x90
    log = Log()
    log.player(me, character="Alpha", account=":Alpha.1", subgroup=1)
    log.player(ally, character="Beta", account=":Beta.2", subgroup=2)
    log.npc(npc, name="Camp Supervisor")
    log.skill(5, "Strike")
    log.event(time=0, is_statechange=SC.MAP_ID, src_agent=38)
    for addr in (me, ally):
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=2767)
    log.event(time=0, is_statechange=SC.POV, src_agent=me)
    log.event(time=1000, src_agent=me, dst_agent=npc, value=700, skill_id=5, iff=1)
    log.event(time=3500, src_agent=ally)
    path = tmp_path / "camp.zevtc"
    path.write_bytes(zevtc(log.to_bytes()))
    return path


PER_TARGET = ("statsTargets", "dpsTargets", "targetDamageDist", "targetDamage1S", "targetPowerDamage1S",
              "damageModifiersTarget", "incomingDamageModifiersTarget")


def test_a_fight_without_enemy_players_has_a_placeholder_target(tmp_path):
    doc = compat_file(no_enemy_fight(tmp_path))
    [fake] = doc["targets"]
    seconds = len(doc["players"][0]["damage1S"][0])
    assert fake == {
        "buffs": [], "damage1S": [[0] * seconds], "defenses": [{"deadCount": 0, "downCount": 0}],
        "dpsAll": [{"damage": 0, "dps": 0}], "enemyPlayer": False, "firstAware": 0, "id": 0, "isFake": True,
        "lastAware": doc["durationMS"], "name": "Unknown pl-0", "powerDamage1S": [[0] * seconds],
        "profession": None, "rotation": [], "teamID": 0, "totalDamageDist": [[]]}
    for p in doc["players"]:
        assert {key: len(p[key]) for key in PER_TARGET} == dict.fromkeys(PER_TARGET, 1)
        assert p["statsTargets"][0][0]["totalDmg"] == p["dpsTargets"][0][0]["damage"] == 0
        assert p["targetDamage1S"] == [[[0] * seconds]]
    assert present(doc) == []


@pytest.mark.parametrize("log", [p for p in all_real_logs() if "revision0" not in p.name], ids=lambda p: p.name)
def test_every_real_log_gives_every_key(log):
    text = render(Job(str(log), action="ei", compat=True))
    doc = json.loads(text)
    assert present(doc) == []
    assert sorted_everywhere(doc)
