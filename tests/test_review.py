"""The commander's review: small built fights whose parties, distances, bombs, enemy teams and roles
are worked out by hand, read as `tessar summary` reads them (the Report and the EI document of a
log file), and invariants of every figure on the real logs."""

import json
import struct

import pytest

import tessar
from builder import SC, Log
from cli_helpers import run_main
from reallogs import all_real_logs
from tessar_cli.night import fight_record, night_summary, read_fight
from tessar_cli.review import ROLE_RULES, player_timelines

GREEN, RED, BLUE = 2767, 707, 432
ANN, BOB, CID, DAN, EVE, LEAD = 0x10, 0x11, 0x12, 0x13, 0x14, 0x1F
FOE, FOE2, FOE3, FOE4 = 0x90, 0x91, 0x92, 0x93
PROTECTION, MIGHT, STABILITY = 717, 740, 1122
BURNING = 737


class Fight:
    """A WvW fight on Eternal Battlegrounds from 0 to `end_ms`, recorded by the first player added.
    Each agent's first and last events (its team change at `start` and a health update at `until`)
    bound its time in the fight. Events are written in time order."""

    def __init__(self, end_ms=10_000):
        self.end = end_ms
        self.log = Log()
        self.events = [dict(time=0, is_statechange=SC.MAP_ID, src_agent=38)]
        self.instance = {}

    def player(self, addr, name, subgroup=1, team=GREEN, profession=1, elite=0, start=0, until=None,
               commander=False):
        self.log.player(addr, character=name, account=f":{name}.1", subgroup=subgroup, profession=profession,
                        elite=elite)
        self.instance[addr] = len(self.instance) + 1
        if len(self.instance) == 1:
            self.events.append(dict(time=0, is_statechange=SC.POV, src_agent=addr))
        self.events.append(dict(time=start, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team,
                                src_instance_id=self.instance[addr]))
        self.events.append(dict(time=self.end if until is None else until, is_statechange=SC.HEALTH_UPDATE,
                                src_agent=addr, dst_agent=10_000))
        if commander:
            self.events.append(dict(time=start, is_statechange=SC.MARKER, src_agent=addr, value=8, buff=1))

    def event(self, **fields):
        self.events.append(fields)

    def boon(self, time, src, dst, buff, duration, stacks=1):
        for _ in range(stacks):
            self.event(time=time, src_agent=src, dst_agent=dst, skill_id=buff, value=duration, buff=1)

    def at(self, addr, x, y, times=None):
        """Standing at (x, y) from the start to the end (or at the given times)."""
        xy = struct.unpack("<Q", struct.pack("<ff", x, y))[0]
        for t in times or (0, self.end):
            self.event(time=t, is_statechange=SC.POSITION, src_agent=addr, dst_agent=xy)

    def hit(self, time, src, dst, amount, result=0):
        self.event(time=time, src_agent=src, dst_agent=dst, value=amount, result=result, iff=1,
                   src_instance_id=self.instance[src], dst_instance_id=self.instance[dst])

    def status(self, addr, down=None, dead=None, up=None):
        for time, kind in ((down, SC.CHANGE_DOWN), (dead, SC.CHANGE_DEAD), (up, SC.CHANGE_UP)):
            if time is not None:
                self.event(time=time, is_statechange=kind, src_agent=addr)

    def write(self, path):
        for fields in sorted(self.events, key=lambda e: e["time"]):
            self.log.event(**fields)
        path.write_bytes(self.log.to_bytes())
        return path


def review_of(fight, tmp_path, name="fight.evtc"):
    """The fight's review as the summary's workers compute it."""
    return read_fight(str(fight.write(tmp_path / name)))["review"]


def night_of(fights, tmp_path, **options):
    records = [read_fight(str(f.write(tmp_path / f"20260430-2{i}0000.evtc"))) for i, f in enumerate(fights)]
    return night_summary(records, **options)


def test_a_party_weighs_each_member_by_its_own_time(tmp_path):
    """Ann and Bob share subgroup 1; Bob leaves at 5 s of 10. Ann gives herself Protection and 5
    stacks of Might for the whole fight and Bob Protection while he is there, so each carried
    Protection all the time he was there: the party has it 100 % of its 15 member-seconds (a plain
    average of the Report's uptimes, 100 % and 50 %, would say 75 %); Might averages 5 x 10 / 15
    stacks. Ann gave all of it. Cid, alone in subgroup 2, is a party of his own."""
    fight = Fight()
    fight.player(ANN, "Ann")
    fight.player(BOB, "Bob", until=5000)
    fight.player(CID, "Cid", subgroup=2)
    fight.boon(0, ANN, ANN, PROTECTION, 10_000)
    fight.boon(0, ANN, ANN, MIGHT, 10_000, stacks=5)
    fight.boon(0, ANN, BOB, PROTECTION, 5000)
    view = read_fight(str(fight.write(tmp_path / "f.evtc")))
    one, two = night_summary([view])["review"]["fights"][0]["parties"]
    assert [(m["account"], m["time_s"]) for m in one["members"]] == [("Ann.1", 10.0), ("Bob.1", 5.0)]
    assert (one["subgroup"], one["time_s"], two["subgroup"]) == (1, 15.0, 2)
    boons = {b["boon"]: b for b in one["boons"]}
    assert (boons["Protection"]["uptime"], boons["Protection"]["top"]) == (pytest.approx(1.0), "Ann.1")
    assert boons["Protection"]["top_given"] == pytest.approx(1.0)
    assert (boons["Might"]["uptime"], boons["Might"]["top_given"]) == (pytest.approx(50 / 15), pytest.approx(50 / 15))
    assert (boons["Aegis"]["uptime"], boons["Aegis"]["top"]) == (0.0, None)


def _death_fight(commander_dies, respawn):
    """Lead (the commander) stands at the origin; Eve 300 units east, Dan 3000 and Cid 7000 units
    away, each downed at 5 s and dead at 6 s. The commander, when he dies, goes down at 2 s and
    dies at 3 s. With `respawn` everyone dead is back up at 9 s; without, they stay dead to the end."""
    fight = Fight()
    fight.player(LEAD, "Lead", commander=True)
    fight.at(LEAD, 0, 0)
    if commander_dies:
        fight.status(LEAD, down=2000, dead=3000, up=9000 if respawn else None)
    for addr, name, x in ((EVE, "Eve", 300), (DAN, "Dan", 3000), (CID, "Cid", 7000)):
        fight.player(addr, name)
        fight.at(addr, x, 0)
        fight.status(addr, down=5000, dead=6000, up=9500 if respawn else None)
    return fight


@pytest.mark.parametrize("respawn", [True, False])
@pytest.mark.parametrize("commander_dies", [True, False])
def test_deaths_by_distance_to_the_commander_at_their_down(commander_dies, respawn, tmp_path):
    review = review_of(_death_fight(commander_dies, respawn), tmp_path)
    assert review["commander"] == "Lead.1"
    deaths = {d["account"]: d for d in review["distance"]["deaths"]}
    assert {a: (d["time_ms"], d["distance"], d["range"], d["commander_dead"]) for a, d in deaths.items()} == {
        "Eve.1": (6000, 300.0, "on tag", commander_dies),
        "Dan.1": (6000, 3000.0, "near", commander_dies),
        "Cid.1": (6000, 7000.0, "away", commander_dies)}
    # Distances count only while both are alive: every 300 ms until the commander died, or Cid did,
    # and after a respawn the three samples from 9.6 s to the end of the tracks (10.2 s).
    cid = next(p for p in review["distance"]["players"] if p["account"] == "Cid.1")
    assert (cid["median"], cid["p90"], cid["within"]) == (7000.0, 7000.0, [0, 0, 0])
    assert cid["samples"] == (3000 if commander_dies else 6000) // 300 + (3 if respawn else 0)


def test_without_a_commander_there_are_no_distances(tmp_path):
    fight = Fight()
    fight.player(ANN, "Ann")
    fight.at(ANN, 0, 0)
    review = review_of(fight, tmp_path)
    assert (review["commander"], review["distance"]) == (None, None)
    night = night_summary([read_fight(str(tmp_path / "fight.evtc"))])["review"]["distance"]
    assert (night["fights"], night["without_commander"], night["players"]) == (0, [0], [])


def test_bombs_are_the_worst_three_seconds_with_the_squads_stability_at_their_start(tmp_path):
    """A red enemy hits Ann and Bob twice in each of two pushes: 10 000 per hit at 4.5 s and 5.5 s,
    while both carry Stability (2 s to 8 s), and 15 000 per hit at 14.5 s and 15.5 s, without it;
    Bob goes down at 15.2 s and rallies at 16 s. The worst windows start at the first second that
    holds both hits of a push (three seconds from 3 s and from 13 s); windows overlapping them are
    not bombs of their own."""
    fight = Fight(end_ms=20_000)
    fight.player(ANN, "Ann")
    fight.player(BOB, "Bob")
    fight.player(FOE, "Foe", team=RED)
    for addr in (ANN, BOB, FOE):
        fight.at(addr, 0, 0)
    for addr in (ANN, BOB):
        fight.boon(2000, ANN, addr, STABILITY, 6000)
        for t, amount in ((4500, 10_000), (5500, 10_000), (14_500, 15_000), (15_500, 15_000)):
            fight.hit(t, FOE, addr, amount)
    fight.status(BOB, down=15_200, up=16_000)
    bombs = review_of(fight, tmp_path)["bombs"]
    assert bombs["windows"] == [
        {"time_ms": 13_000, "damage": 60_000, "downs": 1, "stability": 0.0},
        {"time_ms": 3000, "damage": 40_000, "downs": 0, "stability": 1.0}]
    assert (bombs["first_down_ms"], bombs["first_death_ms"]) == (15_200, None)


def _teams_fight(with_blue, end_ms=10_000):
    """Ann and Bob (green) against three red players (two Firebrands and a Scourge) and, when
    `with_blue`, a blue Berserker. Ann hits the first Firebrand for 1000, downs and kills it; the
    other two hit Ann (enemies count once they fought the squad); Bob hits the Berserker for 500."""
    fight = Fight(end_ms)
    fight.player(ANN, "Ann")
    fight.player(BOB, "Bob")
    fight.player(FOE, "Fire", team=RED, profession=1, elite=62)
    fight.player(FOE2, "Brand", team=RED, profession=1, elite=62)
    fight.player(FOE3, "Scourge", team=RED, profession=8, elite=60)
    fight.hit(1000, ANN, FOE, 1000)
    fight.hit(1100, ANN, FOE, 0, result=9)
    fight.hit(1200, ANN, FOE, 0, result=8)
    fight.hit(1300, FOE2, ANN, 100)
    fight.hit(1300, FOE3, ANN, 100)
    if with_blue:
        fight.player(FOE4, "Zerk", team=BLUE, profession=2, elite=18)
        fight.hit(1000, BOB, FOE4, 500)
    return fight


def test_enemy_teams_per_fight_and_the_night_grouped_by_teams_met(tmp_path):
    # The third fight lasts a second longer: a log of the same bytes would be a copy, counted once.
    night = night_of([_teams_fight(True), _teams_fight(False), _teams_fight(True, end_ms=11_000)], tmp_path)["review"]
    blue, red = night["fights"][0]["enemy_teams"]
    assert blue == {"team": "blue", "players": 1, "specs": [["Warrior", "Berserker", 1]], "damage": 500,
                    "downs": 0, "kills": 0}
    assert red == {"team": "red", "players": 3, "specs": [["Guardian", "Firebrand", 2], ["Necromancer", "Scourge", 1]],
                   "damage": 1000, "downs": 1, "kills": 1}
    teams = {t["team"]: t for t in night["enemies"]["teams"]}
    assert (teams["red"]["fights"], teams["red"]["players"], teams["red"]["kills"]) == (3, 9, 3)
    assert (teams["blue"]["fights"], teams["blue"]["damage"]) == (2, 1000)
    assert night["enemies"]["groups"] == [{"teams": ["blue", "red"], "fights": [0, 2]},
                                          {"teams": ["red"], "fights": [1]}]
    assert (night["bombs"]["enemy_downs"], night["bombs"]["squad_kills"], night["bombs"]["kill_share"]) == (3, 3, 1.0)


def _roles_fight():
    """A 20 s fight: Sup cleanses Ann 4 times (0.2 a second, the support threshold) and Low 3
    times; Strip strips a red enemy's boons twice (0.1 a second, the strip threshold) and Few once."""
    fight = Fight(end_ms=20_000)
    for addr, name in ((ANN, "Ann"), (BOB, "Sup"), (CID, "Low"), (DAN, "Strip"), (EVE, "Few")):
        fight.player(addr, name)
    fight.player(FOE, "Foe", team=RED)
    for remover, count in ((BOB, 4), (CID, 3)):
        for n in range(count):
            fight.event(time=1000 + n, src_agent=ANN, dst_agent=remover, skill_id=BURNING, buff=1, is_buff_remove=1)
    for stripper, count in ((DAN, 2), (EVE, 1)):
        for n in range(count):
            fight.event(time=2000 + n, src_agent=FOE, dst_agent=stripper, skill_id=PROTECTION, buff=1,
                        is_buff_remove=1, iff=1)
    return fight


def test_roles_at_their_thresholds(tmp_path):
    review = review_of(_roles_fight(), tmp_path)
    assert review["roles"] == {"Ann.1": "damage", "Sup.1": "support", "Low.1": "damage", "Strip.1": "strip",
                               "Few.1": "damage"}
    boards = {b["role"]: b for b in night_of([_roles_fight()], tmp_path)["review"]["role_boards"]}
    cleanses = next(b for b in boards["support"]["boards"] if b["key"] == "cleanses")
    assert [(e["rank"], e["account"], e["rate"]) for e in cleanses["entries"]] == [(1, "Sup.1", 0.2)]
    strips = next(b for b in boards["strip"]["boards"] if b["key"] == "strips")
    assert [(e["account"], e["total"]) for e in strips["entries"]] == [("Strip.1", 2)]


def test_min_share_leaves_out_a_player_present_for_a_tenth_of_the_night(tmp_path, capsys):
    """A 90 s fight with Ann and Bob (1000 damage each) and a 10 s one where Cid joins them and
    deals 5000: Cid has the best rate but only a tenth of the night's time. Ann and Bob tie."""
    long_fight, short_fight = Fight(90_000), Fight(10_000)
    for fight in (long_fight, short_fight):
        fight.player(ANN, "Ann")
        fight.player(BOB, "Bob")
        fight.player(FOE, "Foe", team=RED)
    short_fight.player(CID, "Cid")
    long_fight.hit(1000, ANN, FOE, 1000)
    long_fight.hit(1000, BOB, FOE, 1000)
    short_fight.hit(1000, CID, FOE, 5000)
    paths = [str(f.write(tmp_path / f"20260430-2{i}0000.evtc")) for i, f in enumerate((long_fight, short_fight))]

    def damage_board(*options):
        out = tmp_path / "night.json"
        assert run_main(capsys, ["summary", *paths, "-o", out, "-q", "-j", "1", *options]) == (0, [])
        boards = json.loads(out.read_bytes())["review"]["role_boards"]
        damage = next(b for b in boards if b["role"] == "damage")
        return damage["unranked"], [(e["rank"], e["account"], e["tied"]) for e in damage["boards"][0]["entries"]]

    assert damage_board() == (["Cid.1"], [(1, "Ann.1", True), (1, "Bob.1", True)])
    assert damage_board("--min-share", "0.1") == ([], [(1, "Cid.1", False), (2, "Ann.1", True), (2, "Bob.1", True)])


@pytest.mark.parametrize("value", ["1.5", "-0.1", "half"])
def test_min_share_outside_0_to_1_is_a_usage_error(value, tmp_path, capsys):
    status, err = run_main(capsys, ["summary", tmp_path, "--min-share", value])
    assert status == 2 and "--min-share" in "\n".join(err)


def test_allies_outside_the_squad_are_listed_apart(tmp_path):
    fight = Fight()
    fight.player(ANN, "Ann")
    fight.player(BOB, "Bob")
    fight.player(FOE, "Foe", team=RED)
    fight.hit(1000, BOB, FOE, 700)
    report = tessar.parse_file(str(fight.write(tmp_path / "f.evtc")), replay=True, skill_damage=True)
    report["players"][1]["in_squad"] = False  # the module's squad flag, as a log outside the squad sets it
    record = fight_record(report, "f.evtc")
    review = night_summary([record])["review"]
    assert review["allies"] == [{"account": "Bob.1", "characters": ["Bob (Guardian)"], "fights": 1, "time_s": 10.0,
                                 "damage": 700, "downs": 0, "kills": 0, "deaths": 0}]
    assert list(review["roles"]) == ["Ann.1"]
    assert [m["account"] for m in review["parties"][0]["members"]] == ["Ann.1"]


def test_role_rules_are_the_ones_readme_shows():
    from pathlib import Path
    readme = (Path(__file__).resolve().parent.parent / "README.md").read_text("utf-8")
    for rule in ROLE_RULES:
        assert f"| {rule.role} | {rule.measure} | {rule.at_least:g} {rule.unit} |" in readme


# ---- the real logs --------------------------------------------------------------------------------

@pytest.fixture(scope="module")
def real_fights():
    """(Report, timelines, fight view) of every readable real log, and the night of all of them."""
    fights = []
    for path in all_real_logs():
        try:
            timelines = player_timelines(tessar.parse_file_ei(str(path), timeseries=True))
        except ValueError:  # the revision-0 log
            continue
        report = tessar.parse_file(str(path), replay=True, skill_damage=True)
        fights.append((report, timelines, fight_record(report, str(path), timelines=timelines)))
    if not fights:
        pytest.skip("real logs not available")
    # Every log's review, the ones that are no WvW fight too; a log set aside as a repeat has none.
    night = night_summary([record for _, _, record in fights], include_pve=True)
    views = {f["source"]: v for f, v in zip(night["fights"], night["review"]["fights"])}
    return [(report, timelines, views[record["source"]]) for report, timelines, record in fights
            if record["source"] in views], night


def _share(value):
    return value is None or 0.0 <= value <= 1.0


def test_real_parties_lie_within_their_members(real_fights):
    """A party's uptime is a weighted mean of its members' own uptimes (the Report's share of the
    fight window over each member's share of it), so it lies within them."""
    for report, timelines, view in real_fights[0]:
        window = max(1, report["encounter"]["duration_ms"])
        members = {}
        for player, timeline in zip(report["players"], timelines):
            time = min(window, timeline["end_ms"] - timeline["start_ms"])
            members[player["account"].lstrip(":") or player["character"]] = {
                b["name"]: min(1.0, b["presence_pct"] / 100 * window / time) if time > 0 else None
                for b in player["boons"]}
        for party in view["parties"]:
            for boon in party["boons"]:
                if boon["boon"] in ("Might", "Stability") or boon["uptime"] is None:
                    continue
                own = [members[m["account"]][boon["boon"]] for m in party["members"] if m["time_s"]]
                assert min(own) - 1e-9 <= boon["uptime"] <= max(own) + 1e-9
                assert boon["top"] is None or 0 <= boon["top_given"] <= boon["uptime"] + 1e-9


def test_real_distances_only_with_a_commander_and_their_shares(real_fights):
    fights, night = real_fights
    assert any(v["commander"] for _, _, v in fights) and any(v["commander"] is None for _, _, v in fights)
    for _, _, view in fights:
        assert (view["commander"] is None) == (view["distance"] is None)
    players = [p for _, _, v in fights if v["distance"] for p in v["distance"]["players"]]
    assert players and night["review"]["distance"]["players"]
    for player in players + night["review"]["distance"]["players"]:
        assert all(_share(player[f"within_{r}"]) for r in (600, 1200, 2400))
        assert player["within_600"] <= player["within_1200"] <= player["within_2400"]
        assert 0 <= player["median"] <= player["p90"]


def test_real_bombs_do_not_overlap_and_their_shares(real_fights):
    for report, _, view in real_fights[0]:
        bombs = view["bombs"]
        starts = [w["time_ms"] for w in bombs["windows"]]
        assert 0 < len(starts) <= 5 and all(abs(a - b) >= 3000 for a in starts for b in starts if a != b)
        damage = [w["damage"] for w in bombs["windows"]]
        assert damage == sorted(damage, reverse=True)
        squad_taken = sum(p["damage_taken"] for p in report["players"] if p["in_squad"])
        assert sum(damage) <= squad_taken
        assert all(_share(w["stability"]) for w in bombs["windows"]) and _share(bombs["kill_share"])


def test_real_enemy_teams_add_up_to_the_enemy_players(real_fights):
    for report, _, view in real_fights[0]:
        enemies = [e for e in report["enemies"] if e["is_player"]]
        assert sum(t["players"] for t in view["enemy_teams"]) == len(enemies)
        assert sum(n for t in view["enemy_teams"] for *_, n in t["specs"]) == len(enemies)
        squad_kills = sum(p["kills_dealt"] for p in report["players"] if p["in_squad"])
        assert sum(t["kills"] for t in view["enemy_teams"]) <= squad_kills


def test_real_roles_cover_the_squad_and_the_night_is_plain_json(real_fights):
    fights, night = real_fights
    assert set(night["review"]["roles"]) == {a["account"] for a in night["accounts"]}
    for board in night["review"]["role_boards"]:
        assert board["ranked"] + len(board["unranked"]) == board["accounts"]

    def plain(value):  # what every JSON writer takes, numpy's numbers not among it
        if isinstance(value, dict):
            return all(type(k) is str and plain(v) for k, v in value.items())
        if isinstance(value, list):
            return all(plain(v) for v in value)
        return type(value) in (str, int, float, bool, type(None))
    assert plain(night) and all(plain(fight_record(r, "", timelines=t)["review"]) for r, t, _ in fights)
    json.dumps(night, allow_nan=False)
