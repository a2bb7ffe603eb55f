"""The night summary: its arithmetic on small built fights worked out by hand, and `tessar summary`
in every format on the real logs."""

import csv
import datetime
import io
import json

import pytest

import tessar
from builder import SC, Log, zevtc
from cli_helpers import run_main
from reallogs import all_real_logs
from tessar_cli.night import fight_record, night_summary, one_per_fight, read_fight, summarize
from tessar_cli.night.formats import render

ANN, BOB, CID, FOE, GUARD = 0x10, 0x11, 0x12, 0x90, 0x91
GREEN, RED = 2767, 707
SIGNATURE = 0x9C9B3C99  # the healing add-on's mark on its records


def built_log(duration_ms, squad, hits, heals=None, species_id=1, start_unix=None, kills=(), map_id=38):
    """A fight on Eternal Battlegrounds (`map_id`) from 0 to `duration_ms`: `squad` is (address,
    character, account, profession) on green, recorded by the first; one red enemy player takes
    `hits` (attacker, damage). `heals` (healer, target, amount, barrier) are the healing add-on's
    records; None for a log without the add-on. `kills` are (attacker, victim, result) strikes on
    the enemy player FOE or the red guard GUARD. `start_unix`, when given, is the log-start event's
    server time."""
    log = Log(species_id=species_id)
    for addr, character, account, profession in squad:
        log.player(addr, character=character, account=account, subgroup=1, profession=profession)
    log.player(FOE, character="Foe", account=":Foe.9", profession=8, elite=18)
    log.npc(GUARD, name="Guard")
    log.skill(5, "Strike")
    if start_unix is not None:
        log.event(time=0, is_statechange=SC.LOG_START, src_agent=0x637261, value=start_unix)
    log.event(time=0, is_statechange=SC.MAP_ID, src_agent=map_id)
    instance = {}
    for i, (addr, team) in enumerate([(s[0], GREEN) for s in squad] + [(FOE, RED), (GUARD, RED)], 1):
        instance[addr] = i
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team, src_instance_id=i)
    log.event(time=0, is_statechange=SC.POV, src_agent=squad[0][0])
    for i, (attacker, victim, result) in enumerate(kills):
        log.event(time=3000 + i, src_agent=attacker, dst_agent=victim, value=100, skill_id=5, iff=1, result=result)
    if heals is not None:
        log.event(time=0, src_agent=(1 << 32) | SIGNATURE, is_statechange=SC.EXTENSION)
    for i, (attacker, damage) in enumerate(hits):
        log.event(time=1000 + i, src_agent=attacker, dst_agent=FOE, value=damage, skill_id=5, iff=1)
    for healer, target, amount, barrier in heals or ():
        log.event(time=2000, src_instance_id=instance[healer], dst_instance_id=instance[target], value=-amount,
                  skill_id=5, is_shields=int(barrier), pad=SIGNATURE, is_statechange=SC.EXTENSION_COMBAT)
    log.event(time=duration_ms, src_agent=squad[0][0], is_statechange=SC.HEALTH_UPDATE)
    return log.to_bytes()


def built_fight(*args, **kwargs):
    """The Report of `built_log`, parsed as the summary parses."""
    return tessar.parse_bytes(built_log(*args, **kwargs), skill_damage=True)


@pytest.fixture(scope="module")
def night():
    """Two fights. 20:00, 10 s, no healing add-on: Ann (Guardian) 3000 damage, Bob 1000, Cid 2000.
    20:30, 20 s, with the add-on: Ann on a second character (Warrior) 1000 damage and heals Bob for
    600; Bob 3000 damage, heals himself for 100 and gives Ann 50 barrier. Ann and Bob tie on
    damage at 4000."""
    first = built_fight(10_000, [(ANN, "Ann", ":Ann.1", 1), (BOB, "Bob", ":Bob.2", 2), (CID, "Cid", ":Cid.3", 3)],
                        hits=[(ANN, 3000), (BOB, 1000), (CID, 2000)])
    second = built_fight(20_000, [(BOB, "Bob", ":Bob.2", 2), (ANN, "Ann Two", ":Ann.1", 2)],
                         hits=[(ANN, 1000), (BOB, 3000)],
                         heals=[(ANN, BOB, 600, False), (BOB, BOB, 100, False), (BOB, ANN, 50, True)])
    # Given out of order: the summary orders fights by the start time in their names.
    return summarize([second, first], sources=["night/20260430-203000.zevtc", "night/20260430-200000.zevtc"], top=2)


def test_totals_and_rates_per_account_over_its_own_time(night):
    accounts = {a["account"]: a for a in night["accounts"]}
    assert list(accounts) == ["Ann.1", "Bob.2", "Cid.3"]
    ann, bob, cid = accounts.values()
    assert [c["character"] for c in ann["characters"]] == ["Ann", "Ann Two"]
    assert [c["profession"] for c in ann["characters"]] == ["Guardian", "Warrior"]
    assert (ann["fights"], ann["time_s"], ann["healing_time_s"]) == (2, 30.0, 20.0)
    assert (cid["fights"], cid["time_s"], cid["healing_time_s"]) == (1, 10.0, 0.0)
    assert ann["totals"]["damage"] == bob["totals"]["damage"] == 4000
    assert ann["rates"]["damage"] == pytest.approx(4000 / 30)
    assert (cid["totals"]["damage"], cid["rates"]["damage"]) == (2000, 200.0)
    # Healing of others and barrier, over the time in fights recorded with the add-on only.
    assert (ann["totals"]["healing"], ann["rates"]["healing"]) == (600, 30.0)
    assert (bob["totals"]["healing"], bob["totals"]["barrier"], bob["rates"]["barrier"]) == (0, 50, 2.5)
    assert (cid["totals"]["healing"], cid["rates"]["healing"]) == (None, None)  # never recorded: unknown


def test_leaderboards_break_ties_by_account_and_leave_out_zeros(night):
    boards = {b["key"]: b for b in night["leaderboards"]}
    assert [(e["account"], e["value"]) for e in boards["damage"]["entries"]] == [("Ann.1", 4000), ("Bob.2", 4000)]
    assert [(e["account"], e["value"]) for e in boards["healing"]["entries"]] == [("Ann.1", 600)]
    assert [(e["account"], e["rate"]) for e in boards["barrier"]["entries"]] == [("Bob.2", 2.5)]
    assert boards["deaths"]["entries"] == []


def test_fights_and_logs(night):
    assert (night["logs"], night["healing_logs"], night["time_s"], night["failed"]) == (2, 1, 30.0, [])
    first, second = night["fights"]
    assert (first["start"], first["log"], first["map"]) == ("2026-04-30 20:00:00", "20260430-200000.zevtc",
                                                             "Eternal Battlegrounds")
    assert (first["duration_ms"], first["squad_size"], first["squad_damage"], first["healing_addon"]) == (
        10_000, 3, 6000, False)
    assert (second["squad_size"], second["squad_damage"], second["healing_addon"]) == (2, 4000, True)
    assert first["enemies"] == [{"team": "red", "profession": "Berserker", "count": 1}]
    assert "players" not in first


def test_generation_is_weighted_by_fight_time(night):
    """Stability (average stacks) and Protection (percent) given to the squad: 0.5 and 20 over
    10 s, then 2.0 and 50 over 30 s."""
    records = []
    for seconds, stability, protection in ((10, 0.5, 20.0), (30, 2.0, 50.0)):
        record = fight_record(built_fight(seconds * 1000, [(ANN, "Ann", ":Ann.1", 1)], hits=[]))
        record["players"][0]["generation"].update(Stability=stability, Protection=protection)
        records.append(record)
    ann = night_summary(records)["accounts"][0]
    assert ann["generation"]["Stability"] == pytest.approx((0.5 * 10 + 2.0 * 30) / 40)
    assert ann["generation"]["Protection"] == pytest.approx((20 * 10 + 50 * 30) / 40)


def test_enemy_player_downs_and_kills_are_the_headline_and_all_kills_a_column():
    """Ann downs and kills the enemy player, Bob kills a guard. Without the per-enemy records
    (no skill_damage) the enemy players' downs and kills are unknown, not 0."""
    data = built_log(10_000, [(ANN, "Ann", ":Ann.1", 1), (BOB, "Bob", ":Bob.2", 2)], hits=[],
                     kills=[(ANN, FOE, 9), (ANN, FOE, 8), (BOB, GUARD, 8)])
    night = summarize([tessar.parse_bytes(data, skill_damage=True)])
    figures = [(a["totals"]["downs"], a["totals"]["kills"], a["totals"]["all_kills"]) for a in night["accounts"]]
    assert figures == [(1, 1, 1), (0, 0, 1)]
    fight = night["fights"][0]
    assert (fight["squad_downs"], fight["squad_kills"], fight["squad_all_kills"]) == (1, 1, 2)
    boards = {b["key"]: b for b in night["leaderboards"]}
    assert [e["account"] for e in boards["kills"]["entries"]] == ["Ann.1"] and "all_kills" not in boards
    assert "1 downs, 1 kills (2 in all)" in render(night, "markdown").decode()

    unknown = summarize([tessar.parse_bytes(data)])
    ann = unknown["accounts"][0]
    assert (ann["totals"]["kills"], ann["rates"]["kills"], ann["totals"]["all_kills"]) == (None, None, 1)
    assert (unknown["fights"][0]["squad_kills"], unknown["fights"][0]["squad_all_kills"]) == (None, 2)
    assert "- downs, - kills (2 in all)" in render(unknown, "markdown").decode()


START = 1777579200  # 2026-04-30 20:00:00 UTC


@pytest.mark.parametrize("source, start_unix, start", [
    ("renamed.zevtc", START, datetime.datetime.fromtimestamp(START)),  # the log's own time, here
    ("20260430-201500.zevtc", START, datetime.datetime.fromtimestamp(START)),
    ("20260430-201500.zevtc", None, datetime.datetime(2026, 4, 30, 20, 15)),  # the recorder's, from the name
    ("renamed.zevtc", None, None),
])
def test_fight_start_is_the_logs_own_time_else_the_file_names(source, start_unix, start):
    record = fight_record(built_fight(5000, [(ANN, "Ann", ":Ann.1", 1)], hits=[], start_unix=start_unix), source)
    assert record["start_unix"] == start_unix
    assert record["start"] == (start.isoformat(sep=" ") if start else None)


def fight(source, start_unix=START, duration_ms=10_000, accounts="ABCD", map="Eternal Battlegrounds",
          content_hash=None):
    """The parts of a fight record that tell whether two logs hold one fight."""
    return {"source": source, "log": source, "content_hash": content_hash, "map": map, "start_unix": start_unix,
            "duration_ms": duration_ms, "players": [{"account": a} for a in accounts]}


@pytest.mark.parametrize("second, one_fight", [
    (dict(start_unix=START + 10), True),
    (dict(start_unix=START - 10, accounts="DCBAXYZ"), True),   # all of the smaller squad
    (dict(start_unix=START + 11), False),
    (dict(start_unix=START + 2, map="Red Desert Borderlands"), False),
    (dict(start_unix=START + 2, accounts="ABCXY"), True),      # 3 of the smaller squad's 4
    (dict(start_unix=START + 2, accounts="ABXY"), False),      # half is not most
    (dict(start_unix=START + 3600, content_hash="same"), True),  # the same file under another name
    (dict(start_unix=None), False),                          # no time to compare
], ids=["10 s apart", "a larger squad", "11 s apart", "another map", "most accounts", "half the accounts",
        "same content", "no start"])
def test_one_per_fight(second, one_fight):
    first = fight("a.zevtc", content_hash="same")
    other = fight("b.zevtc", **{"duration_ms": 12_000, **second})
    kept, set_aside = one_per_fight([first, other])
    if not one_fight:
        assert (kept, set_aside) == ([first, other], [])
        return
    # The longest recording is kept.
    assert kept == [other]
    reason = "same content" if second.get("content_hash") else "same fight"
    assert set_aside == [{"source": "a.zevtc", "log": "a.zevtc", "reason": reason, "duplicate_of": "b.zevtc",
                          "duplicate_of_log": "b.zevtc"}]


def test_the_night_counts_wvw_fights_once_and_names_the_logs_left_out(tmp_path, capsys):
    """Ann's log, a copy of it under another name and Bob's shorter log of the same fight are one
    fight; a raid log in the folder is named, and counted only when asked."""
    squad = [(ANN, "Ann", ":Ann.1", 1), (BOB, "Bob", ":Bob.2", 2), (CID, "Cid", ":Cid.3", 3)]
    folder = tmp_path / "night"
    folder.mkdir()
    ann = zevtc(built_log(10_000, squad, hits=[(ANN, 1000)], start_unix=START))
    (folder / "20260430-200000.zevtc").write_bytes(ann)
    (folder / "copy.zevtc").write_bytes(ann)
    (folder / "bob.zevtc").write_bytes(zevtc(built_log(8_000, squad[1:] + squad[:1], hits=[(ANN, 1000)],
                                                       start_unix=START + 3)))
    (folder / "later.zevtc").write_bytes(zevtc(built_log(5_000, squad, hits=[(CID, 500)], start_unix=START + 900)))
    (folder / "raid.zevtc").write_bytes(zevtc(built_log(5_000, squad, hits=[(ANN, 10**6)], species_id=17194)))

    out = tmp_path / "night.json"
    status, err = run_main(capsys, ["summary", folder, "-o", out, "-j", "1"])
    summary = json.loads(out.read_bytes())
    assert status == 0
    assert [f["log"] for f in summary["fights"]] == ["20260430-200000.zevtc", "later.zevtc"]
    assert {a["account"]: a["totals"]["damage"] for a in summary["accounts"]} == {
        "Ann.1": 1000, "Bob.2": 0, "Cid.3": 500}
    assert summary["not_wvw"] == [{"source": str(folder / "raid.zevtc"), "log": "raid.zevtc",
                                   "encounter_id": 17194}]
    assert [(e["log"], e["reason"], e["duplicate_of_log"]) for e in summary["set_aside"]] == [
        ("bob.zevtc", "same fight", "20260430-200000.zevtc"), ("copy.zevtc", "same content", "20260430-200000.zevtc")]
    assert [line for line in err if "not a WvW" in line or "set aside" in line] == [
        "tessar: 1 log is not a WvW fight: raid.zevtc",
        "tessar: bob.zevtc set aside: the same fight as 20260430-200000.zevtc, the longest recording of it",
        "tessar: copy.zevtc set aside: the same file as 20260430-200000.zevtc"]

    status, _ = run_main(capsys, ["summary", folder, "-o", out, "-j", "1", "--include-pve"])
    summary = json.loads(out.read_bytes())
    assert (status, summary["logs"], summary["not_wvw"], len(summary["set_aside"])) == (0, 3, [], 2)


@pytest.fixture(scope="module")
def real_logs():
    logs = all_real_logs()
    if not logs:
        pytest.skip("real logs not available")
    return logs


@pytest.fixture(scope="module")
def real_summary(real_logs):
    """The night of the readable real logs, each read as the command's workers read it."""
    records = []
    for path in real_logs:
        try:
            records.append(read_fight(str(path)))
        except ValueError:
            pass
    return night_summary(records)


def test_json_from_parallel_workers_equals_the_library_and_lists_the_unreadable_log(real_logs, real_summary,
                                                                                   tmp_path, capsys):
    out = tmp_path / "night.json"
    status, err = run_main(capsys, ["summary", *real_logs, "-o", out, "-j", "2"])
    summary = json.loads(out.read_bytes())
    assert status == 1
    assert [f["source"] for f in summary["failed"]] == [str(p) for p in real_logs if "revision0" in p.name]
    assert "unsupported evtc revision 0" in summary["failed"][0]["error"]
    assert [line for line in err if "revision 0" in line] == [f"{summary['failed'][0]['source']}: "
                                                              f"{summary['failed'][0]['error']}"]
    assert {k: v for k, v in summary.items() if k != "failed"} == {
        k: v for k, v in real_summary.items() if k != "failed"}


@pytest.mark.parametrize("fmt", ["text", "markdown", "csv", "xlsx", "html"])
def test_every_format_on_the_real_logs(fmt, real_logs, real_summary, tmp_path, capsys):
    if fmt == "html":
        pytest.importorskip("matplotlib", reason="the page's charts need matplotlib (a dependency of the package)")
    out = tmp_path / f"night.{fmt}"
    status, _ = run_main(capsys, ["summary", *real_logs, "-o", out, "--format", fmt, "-j", "1", "-q"])
    assert status == 1
    top = next(b for b in real_summary["leaderboards"] if b["key"] == "damage")["entries"][0]["account"]
    rows = real_summary["accounts"]
    if fmt == "csv":
        table = list(csv.DictReader(io.StringIO(out.read_text("utf-8"))))
        assert [r["account"] for r in table] == [a["account"] for a in rows]
        assert [int(r["damage"]) for r in table] == [a["totals"]["damage"] for a in rows]
    elif fmt == "xlsx":
        openpyxl = pytest.importorskip("openpyxl")
        book = openpyxl.load_workbook(out)
        assert book.sheetnames[:4] == ["Accounts", "Fights", "Left out", "Unreadable"]
        assert {"Parties", "Distance", "Bombs", "Enemy teams", "Roles"} <= set(book.sheetnames)
        accounts = list(book["Accounts"].values)
        assert [r[0] for r in accounts[1:]] == [a["account"] for a in rows]
        assert len(list(book["Fights"].values)) == real_summary["logs"] + 1
        assert [r[1] for r in book["Left out"].values] == ["reason"] + ["not a WvW fight"] * 5
    else:
        text = out.read_text("utf-8")
        assert top in text and "Damage" in text and "revision 0" in text
        if fmt == "markdown":  # one chat message, which names no local folder
            assert len(text) <= 2000 and str(real_logs[0].parent) not in text
        # Only the two WvW fights count; the raid, strike and fractal logs are named.
        assert "5 logs are not WvW fights: dragonvoid-20220309.zevtc, eater-20211115.zevtc," in text


@pytest.mark.parametrize("args", [
    ["--format", "xlsx"],            # a spreadsheet needs a file
    ["--top", "0"],
    ["--format", "pdf"],
    ["-o", "{tmp}"],                 # a folder
])
def test_summary_usage_errors_exit_2(args, tmp_path, capsys):
    status, err = run_main(capsys, ["summary", tmp_path, *[a.format(tmp=tmp_path) for a in args]])
    assert status == 2 and err


def test_format_follows_the_output_suffix(tmp_path, capsys):
    from cli_helpers import fight_bytes

    (tmp_path / "a.zevtc").write_bytes(fight_bytes())
    assert run_main(capsys, ["summary", tmp_path / "a.zevtc", "-o", tmp_path / "n.json", "-q"])[0] == 0
    assert json.loads((tmp_path / "n.json").read_bytes())["accounts"][0]["account"] == "Alpha.1"



@pytest.mark.parametrize("fmt", ["text", "markdown", "csv", "json"])
def test_a_night_without_fights_renders(fmt):
    from tessar_cli.night.formats import render
    text = render(summarize([]), fmt).decode("utf-8")
    assert "**Fights**" not in text  # no heading over an empty list in a chat message
