"""The night summary: its arithmetic on small built fights worked out by hand, and `tessar summary`
in every format on the real logs."""

import csv
import io
import json

import pytest

import tessar
from builder import SC, Log
from cli_helpers import run_main
from reallogs import all_real_logs
from tessar_cli.night import fight_record, night_summary, read_fight, summarize

ANN, BOB, CID, FOE = 0x10, 0x11, 0x12, 0x90
GREEN, RED = 2767, 707
SIGNATURE = 0x9C9B3C99  # the healing add-on's mark on its records


def built_fight(duration_ms, squad, hits, heals=None):
    """A fight on Eternal Battlegrounds from 0 to `duration_ms`: `squad` is (address, character,
    account, profession) on green, recorded by the first; one red enemy player takes `hits`
    (attacker, damage). `heals` (healer, target, amount, barrier) are the healing add-on's records;
    None for a log without the add-on."""
    log = Log()
    for addr, character, account, profession in squad:
        log.player(addr, character=character, account=account, subgroup=1, profession=profession)
    log.player(FOE, character="Foe", account=":Foe.9", profession=8, elite=18)
    log.skill(5, "Strike")
    log.event(time=0, is_statechange=SC.MAP_ID, src_agent=38)
    instance = {}
    for i, (addr, team) in enumerate([(s[0], GREEN) for s in squad] + [(FOE, RED)], 1):
        instance[addr] = i
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team, src_instance_id=i)
    log.event(time=0, is_statechange=SC.POV, src_agent=squad[0][0])
    if heals is not None:
        log.event(time=0, src_agent=(1 << 32) | SIGNATURE, is_statechange=SC.EXTENSION)
    for i, (attacker, damage) in enumerate(hits):
        log.event(time=1000 + i, src_agent=attacker, dst_agent=FOE, value=damage, skill_id=5, iff=1)
    for healer, target, amount, barrier in heals or ():
        log.event(time=2000, src_instance_id=instance[healer], dst_instance_id=instance[target], value=-amount,
                  skill_id=5, is_shields=int(barrier), pad=SIGNATURE, is_statechange=SC.EXTENSION_COMBAT)
    log.event(time=duration_ms, src_agent=squad[0][0], is_statechange=SC.HEALTH_UPDATE)
    return tessar.parse_bytes(log.to_bytes())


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
        assert book.sheetnames[:3] == ["Accounts", "Fights", "Unreadable"]
        assert {"Parties", "Distance", "Bombs", "Enemy teams", "Roles"} <= set(book.sheetnames)
        accounts = list(book["Accounts"].values)
        assert [r[0] for r in accounts[1:]] == [a["account"] for a in rows]
        assert len(list(book["Fights"].values)) == real_summary["logs"] + 1
    else:
        text = out.read_text("utf-8")
        assert top in text and "Damage" in text and "revision 0" in text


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
