"""Stopping the `tessar` command: Ctrl-C during a parallel run, and a Dask scheduler that cannot be
reached."""

import os
import signal
import subprocess
import sys
import time

import pytest

from cli_helpers import child_env, fight_bytes, run_main
from synthetic import write as write_synthetic


def _session_processes(sid):
    """Pids of the live processes in session `sid` (zombies have ended already)."""
    pids = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue  # not a process, or it ended while we looked
        if fields[0] != "Z" and int(fields[3]) == sid:
            pids.append(int(entry))
    return pids


LOGS = 400


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc")
def test_ctrl_c_stops_a_parallel_run_without_partial_files_or_orphans(tmp_path):
    logs = tmp_path / "logs"
    logs.mkdir()
    write_synthetic(logs / "0.zevtc", events=300_000, seed=1)
    # Enough logs that a loaded machine cannot finish them all between the first output and the
    # interrupt; hard links: distinct paths, one generated file.
    for i in range(1, LOGS):
        os.link(logs / "0.zevtc", logs / f"{i}.zevtc")
    out = tmp_path / "out"
    # A session of its own, like a shell's foreground job: Ctrl-C reaches every process in it. A
    # job a script starts in the background inherits Ctrl-C ignored, and Python keeps an ignored
    # SIGINT ignored; a foreground job has the default, so the child gets that back.
    child = subprocess.Popen([sys.executable, "-m", "tessar_cli", "parse", str(logs), "-o", str(out), "-j", "2"],
                             env=child_env(), stderr=subprocess.PIPE, text=True, start_new_session=True,
                             preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    try:
        deadline = time.monotonic() + 120
        while not any(out.glob("*.json")):  # interrupt once the workers are busy
            assert child.poll() is None and time.monotonic() < deadline
            time.sleep(0.02)
        os.killpg(child.pid, signal.SIGINT)
        _, err = child.communicate(timeout=10)
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGKILL)
    assert child.returncode == 130
    assert "Traceback" not in err
    assert not [p.name for p in out.iterdir() if not p.name.endswith(".json")]  # no temporary file
    assert len(list(out.iterdir())) < LOGS
    time.sleep(0.5)
    assert _session_processes(child.pid) == []


def test_an_unreachable_dask_scheduler_is_one_line_and_status_2(tmp_path, capsys):
    dask = pytest.importorskip("dask", reason="the dask extra is not installed")
    pytest.importorskip("distributed", reason="the dask extra is not installed")
    (tmp_path / "a.zevtc").write_bytes(fight_bytes())
    address = "tcp://127.0.0.1:9"  # the discard port: nothing listens there
    with dask.config.set({"distributed.comm.timeouts.connect": "1s"}):
        status, err = run_main(capsys, ["parse", tmp_path / "a.zevtc", "-o", tmp_path / "out", "--dask", address])
    assert status == 2
    assert len(err) == 1 and err[0].startswith(f"tessar: cannot reach the Dask scheduler at {address}: ")
    assert list((tmp_path / "out").iterdir()) == []
