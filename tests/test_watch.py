"""`tessar watch` as a user runs it: a child process watching a temporary folder, logs written into
it in pieces as the recorder writes them, a broken log, Ctrl-C, and a watch started again. A local
server plays the Discord webhook."""

import ctypes
import os
import platform
import queue
import signal
import subprocess
import sys
import threading
import time

import pytest
from builder import zevtc
from cli_helpers import child_env, fight_bytes
from webhook_server import TOKEN, FakeWebhook

pytestmark = pytest.mark.skipif(sys.platform == "win32", reason="ends the watch with SIGINT, as Ctrl-C does")
pytest.importorskip("watchdog", reason="tessar watch needs watchdog")


class Watching:
    """`tessar watch ARGS` in a child process; its output lines as they come."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([sys.executable, "-m", "tessar_cli", "watch", *map(str, args)], env=child_env(),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines, self.out, self.err = queue.Queue(), [], []
        threading.Thread(target=self._collect, args=(self.proc.stdout, self.out, self.lines), daemon=True).start()
        threading.Thread(target=self._collect, args=(self.proc.stderr, self.err, None), daemon=True).start()
        self.wait_for("watching ")

    @staticmethod
    def _collect(stream, into, lines):
        for line in stream:
            into.append(line.rstrip("\n"))
            if lines is not None:
                lines.put(line)

    def wait_for(self, text, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"no line with {text!r} within {timeout} s; out {self.out}, err {self.err}")
            if text in line:
                return line

    def stop(self):
        """Ctrl-C; the exit status."""
        self.proc.send_signal(signal.SIGINT)
        try:
            status = self.proc.wait(timeout=120)
        finally:
            self.proc.kill()
        time.sleep(0.1)  # the readers take the last lines
        return status


def write_in_pieces(path, data, pieces, pause):
    """Write `data` to `path` in `pieces` parts `pause` seconds apart, as the recorder does."""
    path.parent.mkdir(parents=True, exist_ok=True)
    step = -(-len(data) // pieces)
    with open(path, "wb") as f:
        for start in range(0, len(data), step):
            f.write(data[start:start + step])
            f.flush()
            time.sleep(pause)


def test_logs_are_read_once_complete_and_a_restart_skips_what_was_handled(tmp_path):
    folder, state, page = tmp_path / "arcdps.cbtlogs", tmp_path / "state.json", tmp_path / "night.html"
    folder.mkdir()
    (folder / "20260429-200000.zevtc").write_bytes(fight_bytes())  # last night's: left alone
    args = [folder, "--state", state, "--summary", page]
    with FakeWebhook(throttle={2}, retry_after=0.3) as fake:
        watch = Watching(*args, "--discord", fake.url)
        # A zip's pieces come farther apart than its size must hold: only its directory, written
        # last, tells it is complete. A raw log has no such end; its pieces come quickly.
        write_in_pieces(folder / "WvW" / "20260430-201500.zevtc", fight_bytes(damage=1500), 6, 0.3)
        watch.wait_for("20:15 Eternal Battlegrounds, 0m 05s: squad 2 vs 1")
        write_in_pieces(folder / "20260430-203000.evtc", _raw_fight(), 5, 0.05)
        watch.wait_for("20:30 Eternal Battlegrounds")
        (folder / "20260430-204500.zevtc").write_bytes(zevtc(b"not a log" * 50))
        assert fake.wait_for(2, timeout=30)
        deadline = time.monotonic() + 30
        while "20260430-203000.evtc" not in (page.read_text("utf-8") if page.exists() else ""):
            assert time.monotonic() < deadline, "the night page never showed the second fight"
            time.sleep(0.1)
        first_status = watch.stop()
        first = (watch.out, watch.err)
        assert fake.wait_for(3, timeout=5)

        (folder / "20260430-210000.zevtc").write_bytes(fight_bytes(damage=700))  # while no watch runs
        watch = Watching(*args, "--discord", fake.url)
        watch.wait_for("21:00 Eternal Battlegrounds")
        second_status = watch.stop()
        second = (watch.out, watch.err)
        assert fake.wait_for(5, timeout=5)
    assert first_status == second_status == 0
    assert first[1] == [f"{folder / '20260430-204500.zevtc'}: not an evtc file: bad magic"]
    assert second[1] == []  # the broken log is not reported again
    assert [line for line in second[0] if "Eternal" in line] == [
        "21:00 Eternal Battlegrounds, 0m 05s: squad 2 vs 1, 0 kills, 0 deaths"]
    assert fake.problems == [] and fake.throttled == 1
    fights = [m["embeds"][0] for m, _ in fake.messages if "Night recap" not in m["embeds"][0]["title"]]
    recaps = [m["embeds"][0] for m, files in fake.messages if "Night recap" in m["embeds"][0]["title"]]
    assert [f["title"] for f in fights] == ["20:15 · Eternal Battlegrounds · 0m 05s",
                                            "20:30 · Eternal Battlegrounds · 0m 05s",
                                            "21:00 · Eternal Battlegrounds · 0m 05s"]
    assert fights[0]["fields"][0]["value"] == "1. Alpha.1 · 3,000"  # the whole log was read
    # The night goes on across the restart: the second recap counts every fight and the broken log.
    assert [r["description"].split(",")[0] for r in recaps] == ["2 fights", "3 fights"]
    assert "1 log unreadable" in recaps[1]["description"]
    shown = "\n".join(first[0] + first[1] + second[0] + second[1]) + page.read_text("utf-8") + state.read_text("utf-8")
    assert TOKEN not in shown and "/***" in first[0][0]


def _raw_fight():
    """The built fight as a raw .evtc, recorded by Alpha."""
    import io
    import zipfile

    with zipfile.ZipFile(io.BytesIO(fight_bytes(damage=400))) as archive:
        return archive.read(archive.namelist()[0])


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads priorities from Linux's /proc")
def test_the_worker_reads_at_low_priority_and_ctrl_c_leaves_no_process(tmp_path):
    (tmp_path / "logs").mkdir()
    watch = Watching(tmp_path / "logs", "--state", tmp_path / "state.json")
    children = _children(watch.proc.pid)
    libc = ctypes.CDLL(None, use_errno=True)
    ioprio_get = {"x86_64": 252, "aarch64": 31}.get(platform.machine())
    workers = [pid for pid in children if b"spawn_main" in _cmdline(pid)]
    niceness = [os.getpriority(os.PRIO_PROCESS, pid) for pid in workers]
    io_classes = [libc.syscall(ioprio_get, 1, pid) for pid in workers] if ioprio_get else []
    assert watch.stop() == 0
    assert watch.err == []
    mine = os.getpriority(os.PRIO_PROCESS, 0)
    assert len(workers) == 1 and niceness == [min(19, mine + 10)]
    assert io_classes in ([], [(2 << 13) | 7])  # best effort, its lowest level
    deadline = time.monotonic() + 10  # the helper processes see their parent gone and end
    while [pid for pid in children if _alive(pid)] and time.monotonic() < deadline:
        time.sleep(0.1)
    assert [_cmdline(pid) for pid in children if _alive(pid)] == []


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def _children(pid):
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            found += [int(c) for c in f.read().split()]
    return found


def _cmdline(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read()


def test_the_state_keeps_a_file_name_that_is_no_utf8(tmp_path):
    from tessar_cli.watch.state import State

    name = os.fsdecode(b"20260430-201500-\xff.zevtc")  # as the system hands such a name over
    state = State(tmp_path / "state.json")
    state.done(name, tmp_path / name, error="not an evtc file: bad magic")
    state.save()
    again = State(tmp_path / "state.json")
    assert again.known(name) and not again.first and again.failures == [(str(tmp_path / name), state.failures[0][1])]
