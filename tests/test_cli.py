"""The `tessar` command: parse and anonymize many logs, skip what exists, write atomically, report
each failed log once, exit 0/1/2, show progress on a terminal only, and `info`."""

import datetime
import json
import os
import pty
import resource
import shutil
import subprocess
import sys

import pytest

import tessar
from builder import SC, Log, zevtc
from cli_helpers import child_env, fight_bytes, run_child, run_main
from reallogs import real_log
from tessar_cli import jsontext

BROKEN_TEXT = "zevtc container error: corrupt deflate stream"


@pytest.fixture
def logs(tmp_path):
    """A folder with two good logs (one in a subfolder, one with an upper-case suffix), one broken
    log and a file that is no log."""
    root = tmp_path / "logs"
    (root / "night").mkdir(parents=True)
    (root / "night" / "20260430-201500.zevtc").write_bytes(fight_bytes(1000))
    (root / "B.ZEVTC").write_bytes(fight_bytes(2500))
    (root / "broken.evtc").write_bytes(b"EVTX" + bytes(40))
    (root / "notes.txt").write_text("not a log")
    return root


GOOD = {"night/20260430-201500": "night/20260430-201500.zevtc", "B": "B.ZEVTC"}


def test_parse_writes_each_log_with_its_flags_and_reports_the_broken_one(logs, tmp_path, capsys):
    out = tmp_path / "out"
    status, err = run_main(capsys, ["parse", logs, "-o", out, "--skill-damage", "--rotation", "-j", "2"])
    assert status == 1
    written = sorted(p.relative_to(out).as_posix() for p in out.rglob("*") if p.is_file())
    assert written == sorted(stem + ".json" for stem in GOOD)
    for stem, name in GOOD.items():
        expected = tessar.parse_file(str(logs / name), skill_damage=True, rotation=True)
        assert json.loads((out / (stem + ".json")).read_text("utf-8")) == expected
    failures = [line for line in err if BROKEN_TEXT in line]
    assert failures == [f"{logs / 'broken.evtc'}: {BROKEN_TEXT}"]
    assert err[-1].startswith("2 written, 1 failed")


@pytest.mark.parametrize("args", [
    ["parse", "{logs}/missing", "-o", "{out}"],
    ["parse", "{logs}", "-o", "{logs}/notes.txt"],
    ["parse", "{logs}"],
    ["parse", "{logs}", "-o", "{out}", "-j", "0"],
    ["parse", "{logs}", "-o", "{out}", "--no-such-flag"],
    ["anonymize", "{logs}", "-o", "{out}", "--ei"],
    ["info"],
    [],
])
def test_usage_errors_exit_2_and_write_nothing(args, logs, tmp_path, capsys):
    out = tmp_path / "out"
    status, err = run_main(capsys, [a.format(logs=logs, out=out) for a in args])
    assert status == 2 and err and not out.exists()


def test_all_good_exits_0_and_existing_outputs_are_skipped_unless_forced(logs, tmp_path, capsys):
    (logs / "broken.evtc").unlink()
    out = tmp_path / "out"
    assert run_main(capsys, ["parse", logs, "-o", out, "-q"]) == (0, [])
    mine = out / "B.json"
    mine.write_text("kept")
    status, err = run_main(capsys, ["parse", logs, "-o", out])
    assert (status, mine.read_text()) == (0, "kept")
    assert err[-1].startswith("0 written, 2 skipped")
    assert run_main(capsys, ["parse", logs, "-o", out, "--force", "-q"]) == (0, [])
    assert json.loads(mine.read_text()) == tessar.parse_file(str(logs / "B.ZEVTC"))


def test_a_failing_write_leaves_the_old_output_and_no_partial_file(logs, tmp_path):
    """A file-size limit makes the write fail part way, as a full disk would."""
    (logs / "broken.evtc").unlink()
    out = tmp_path / "out"
    (out / "night").mkdir(parents=True)
    old = out / "night" / "20260430-201500.json"
    old.write_text("old")

    def small_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

    done = run_child(["parse", logs / "night", "-o", out / "night", "--force", "-j", "1", "--all"],
                     preexec_fn=small_files)
    assert done.returncode == 1
    assert f"cannot write {old}" in done.stderr
    assert [p.name for p in (out / "night").iterdir()] == [old.name] and old.read_text() == "old"


def test_anonymize_writes_renamed_logs_beside_the_inputs_without_reading_them_back(logs, capsys):
    """Outputs inside an input folder: a second run finds them neither as inputs nor missing."""
    out = logs / "anon"
    status, err = run_main(capsys, ["anonymize", logs, "-o", out, "-q"])
    assert status == 1 and len(err) == 1 and BROKEN_TEXT in err[0]
    report = tessar.parse_file(str(out / "night" / "20260430-201500.zevtc"))
    assert sorted(p["account"] for p in report["players"]) == [":Anon0.1000", ":Anon1.1037"]
    status, err = run_main(capsys, ["anonymize", logs, "-o", out])
    assert status == 1 and err[-1].startswith("0 written, 2 skipped") and "1 failed" in err[-1]


@pytest.mark.parametrize("names, out_name, message", [
    (["a.evtc", "a.zevtc"], "out", "is also the output of"),   # two logs, one output name
    (["a.zevtc"], ".", "would replace an input log"),         # a folder anonymized onto itself
])
def test_outputs_never_replace_inputs_or_each_other(names, out_name, message, tmp_path, capsys):
    data = fight_bytes()
    for name in names:
        (tmp_path / name).write_bytes(data)
    status, err = run_main(capsys, ["anonymize", tmp_path, "-o", tmp_path / out_name, "-q"])
    assert status == 1 and len(err) == 1 and message in err[0]
    assert all((tmp_path / name).read_bytes() == data for name in names)


def test_ei_files_equal_parse_file_ei(logs, tmp_path, capsys):
    log = logs / "B.ZEVTC"
    try:
        expected = tessar.parse_file_ei(str(log), skill_damage=True)
    except NotImplementedError as exc:
        # Until the EI document exists each log fails with the module's text, once.
        status, err = run_main(capsys, ["parse", log, "-o", tmp_path / "out", "--ei", "-q"])
        assert (status, err) == (1, [f"{log}: {exc}"])
        pytest.skip("parse_file_ei raises NotImplementedError: no EI document to compare yet")
    status, _ = run_main(capsys, ["parse", log, "-o", tmp_path / "out", "--ei", "--skill-damage"])
    assert status == 0
    assert json.loads((tmp_path / "out" / "B.ei.json").read_text("utf-8")) == expected


def test_compat_files_are_the_ei_document_with_the_tools_keys(logs, tmp_path, capsys):
    from tessar_cli.compat import compat
    from tessar_cli.worker import COMPAT_FLAGS

    log = logs / "night" / "20260430-201500.zevtc"
    try:
        ei = tessar.parse_file_ei(str(log), **dict.fromkeys(COMPAT_FLAGS, True))
    except NotImplementedError:
        pytest.skip("parse_file_ei raises NotImplementedError: no EI document to compare yet")
    status, _ = run_main(capsys, ["parse", log, "-o", tmp_path, "--compat"])
    assert status == 0
    assert json.loads((tmp_path / "20260430-201500.ei.json").read_text("utf-8")) == compat(ei, log.name)


def test_orjson_and_the_standard_library_write_the_same_content():
    pytest.importorskip("orjson")
    report = tessar.parse_file(str(real_log("wvw-20260430.zevtc")), skill_damage=True, timeseries=True,
                               rotation=True)
    fast, plain = jsontext.dumps(report), jsontext.dumps_stdlib(report)
    assert jsontext.orjson is not None
    assert json.loads(fast) == json.loads(plain) == report


def _on_terminal(args):
    """stderr of `tessar ARGS` run on a pseudo-terminal."""
    parent, child = pty.openpty()
    env = dict(child_env(), TERM="xterm", COLUMNS="100")
    proc = subprocess.Popen([sys.executable, "-m", "tessar_cli", *map(str, args)], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=child)
    os.close(child)
    chunks = []
    while True:
        try:
            chunk = os.read(parent, 4096)
        except OSError:  # the child closed the terminal
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(parent)
    assert proc.wait(timeout=120) == 1
    return b"".join(chunks).decode("utf-8", "replace")


@pytest.mark.parametrize("terminal, quiet, bar, summary", [
    (True, False, True, True),
    (True, True, False, False),
    (False, False, False, True),
])
def test_progress_bar_only_on_a_terminal(terminal, quiet, bar, summary, logs, tmp_path):
    args = ["parse", logs, "-o", tmp_path / "out", "-j", "2"] + (["-q"] if quiet else [])
    err = _on_terminal(args) if terminal else run_child(args).stderr
    assert ("logs/s" in err) == bar
    assert ("2 written, 1 failed" in err) == summary
    assert err.count(BROKEN_TEXT) == 1


def test_info(tmp_path, capsys):
    log = tmp_path / "20260430-201500.zevtc"
    log.write_bytes(fight_bytes())
    from tessar_cli.cli import main
    assert main(["info", str(log)]) == 0
    lines = [line.split(None, 1) if not line.startswith("recorded") else ["recorded by", line[12:]]
             for line in capsys.readouterr().out.splitlines()]
    assert dict(lines) == {
        "kind": "WvW fight",
        "map": "Eternal Battlegrounds",
        "start": "2026-04-30 20:15:00 (recorder's local time)",
        "duration": "5.0s",
        "squad": "2 players",
        "enemies": "1 player (1 red)",
        "recorded by": ":Alpha.1",
        "build": "20260430",
    }
    # A raid log the recorder wrote to the same folder, renamed: its start is the log's own.
    raid = Log(species_id=17194)
    raid.event(time=0, is_statechange=SC.LOG_START, src_agent=0x637261, value=1777579200)
    raid.event(time=60_000)
    (tmp_path / "renamed.zevtc").write_bytes(zevtc(raid.to_bytes()))
    assert main(["info", str(tmp_path / "renamed.zevtc")]) == 0
    lines = capsys.readouterr().out.splitlines()
    start = datetime.datetime.fromtimestamp(1777579200)
    assert lines[:3] == ["kind        not a WvW fight (encounter id 17194: a raid, strike or other log)",
                         "map         World vs World", f"start       {start:%Y-%m-%d %H:%M:%S} (local time)"]
    broken = tmp_path / "broken.zevtc"
    broken.write_bytes(b"PK")
    assert main(["info", str(broken)]) == 1
    assert capsys.readouterr().err.startswith(f"{broken}: zevtc container error")


def test_console_script_runs_the_command():
    if shutil.which("tessar") is None:
        pytest.skip("the tessar command is not installed (run from a build folder)")
    done = subprocess.run(["tessar", "--help"], capture_output=True, text=True)
    assert done.returncode == 0 and "anonymize" in done.stdout


def test_a_worker_process_that_dies_fails_only_its_own_log(logs, tmp_path):
    """A stand-in module ends the worker's process on one log, as an out-of-memory kill would; the
    logs its pool held are run again and written."""
    (logs / "broken.evtc").unlink()
    for i in range(4):
        (logs / f"more-{i}.zevtc").write_bytes(fight_bytes(100 + i))
    (logs / "crash.zevtc").write_bytes(fight_bytes())
    shim = tmp_path / "shim"
    shim.mkdir()
    (shim / "tessar.py").write_text(
        "import importlib.util, os\n"
        f"spec = importlib.util.spec_from_file_location('tessar', {tessar.__file__!r})\n"
        "real = importlib.util.module_from_spec(spec)\n"
        "spec.loader.exec_module(real)\n"
        "parse_file_ei, anonymize_file = real.parse_file_ei, real.anonymize_file\n"
        "def parse_file(path, **flags):\n"
        "    if path.endswith('crash.zevtc'):\n"
        "        os._exit(9)\n"
        "    return real.parse_file(path, **flags)\n")
    env = child_env()
    env["PYTHONPATH"] = os.pathsep.join([str(shim), env["PYTHONPATH"]])
    done = subprocess.run([sys.executable, "-m", "tessar_cli", "parse", logs, "-o", tmp_path / "out", "-j", "2"],
                          env=env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 1
    assert [line for line in done.stderr.splitlines() if "crash" in line] == [
        f"{logs / 'crash.zevtc'}: the worker process ended unexpectedly while handling this log"]
    assert len(list((tmp_path / "out").rglob("*.json"))) == 6
