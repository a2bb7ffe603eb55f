"""The watch itself: the folder's changes come in through watchdog, complete logs go to a worker
process of low priority, and each fight read is kept, posted and added to the night page."""

import multiprocessing
import queue
import time
from concurrent.futures import ProcessPoolExecutor
from concurrent.futures.process import BrokenProcessPool
from pathlib import Path

from ..discord.messages import deaths, fight_message, kills
from ..logfiles import find_logs, log_suffix
from ..night import DEFAULT_TOP
from ..night.words import duration
from ..runner import WORKER_DIED
from ..worker import guarded
from . import jobs
from .complete import Arrivals

IDLE_WAKE = 1.0  # seconds between looks at nothing: lets Ctrl-C through where a wait cannot be interrupted
FINISH_WAIT = 60.0  # seconds given, on Ctrl-C, to the log being read and to the messages not yet posted


class Watch:
    """Watch `folder` (and its subfolders) with `state` (a State). `out` and `err` take lines for
    the user; `outbox` (an Outbox) posts to Discord; `page` is the night page's path; `db` the
    fight history's URL."""

    def __init__(self, folder, state, out, err, outbox=None, page=None, db=None, top=DEFAULT_TOP):
        self.folder = Path(folder).resolve()
        self.state, self.out, self.err = state, out, err
        self.outbox, self.page, self.db, self.top = outbox, page, db, top
        self._inbox = queue.Queue()
        self._arrivals = Arrivals()
        self._reading = {}  # path -> its future
        self._retried = set()
        self._page_job = None
        self._fights_read = 0
        self._pool = None

    def run(self):
        """Watch until Ctrl-C; then let the log being read finish, and post the night's recap."""
        self._start_worker()
        observer = self._observe()
        try:
            self._catch_up()
            self.out(f"watching {self.folder} (Ctrl-C ends)")
            while True:
                self._step()
        except KeyboardInterrupt:
            pass
        except BaseException:
            self._pool.shutdown(wait=False, cancel_futures=True)  # so that the process can end
            raise
        finally:
            observer.stop()
            observer.join(5)
        self._finish()

    def _step(self):
        due = self._arrivals.due()
        try:
            item = self._inbox.get(timeout=min(due, IDLE_WAKE) if due else IDLE_WAKE)
        except queue.Empty:
            item = None
        while item is not None:
            self._take(item)
            item = self._inbox.get_nowait() if not self._inbox.empty() else None
        for path in self._arrivals.complete():
            self._read(path)

    def _start_worker(self):
        # spawn: a clean process on every system, started once, before the watch has threads.
        self._pool = ProcessPoolExecutor(1, mp_context=multiprocessing.get_context("spawn"), initializer=jobs.start)
        self._pool.submit(jobs.ready).result()

    def _observe(self):
        from watchdog.observers import Observer
        from watchdog.observers.polling import PollingObserver

        handler = _Forward(self._inbox)
        observer = Observer()
        observer.schedule(handler, str(self.folder), recursive=True)
        try:
            observer.start()
        except OSError as exc:  # such as too few inotify watches for a deep folder
            self.err(f"tessar: cannot watch {self.folder} for changes ({exc}); looking every 2 s instead")
            observer = PollingObserver(timeout=2)
            observer.schedule(handler, str(self.folder), recursive=True)
            observer.start()
        return observer

    def _catch_up(self):
        """Logs written while no watch ran are read now; on the first watch of a folder, the logs
        already there are earlier nights' and are left alone."""
        unknown = [p for p, _ in find_logs([self.folder]) if not self.state.known(self._name(p))]
        if self.state.first:
            self.state.left_alone(self._name(p) for p in unknown)
            self.state.save()
            if unknown:
                self.out(f"{len(unknown)} logs already in the folder are left alone (tessar summary reads them)")
            return
        for path in unknown:
            self._arrivals.touch(str(path))

    def _name(self, path):
        try:
            return Path(path).relative_to(self.folder).as_posix()
        except ValueError:
            return str(path)

    def _take(self, item):
        kind, path, future = item
        if kind == "changed":
            if path not in self._reading and not self.state.known(self._name(path)):
                self._arrivals.touch(path)
        elif kind == "read":
            self._done_reading(path, future)
        elif not future.cancelled():  # the page
            error = _result(future, "the worker process ended unexpectedly")
            if error is not None:
                self.err(f"tessar: cannot write {self.page}: {error}")

    def _read(self, path):
        if path in self._reading or self.state.known(self._name(path)):
            return
        future = self._submit(jobs.read_fight, path, self.db)
        self._reading[path] = future
        future.add_done_callback(lambda f: self._inbox.put(("read", path, f)))

    def _submit(self, fn, *args):
        try:
            return self._pool.submit(fn, *args)
        except BrokenProcessPool:  # the worker died: a new one
            self._pool.shutdown(wait=False, cancel_futures=True)
            self._start_worker()
            return self._pool.submit(fn, *args)

    def _done_reading(self, path, future):
        del self._reading[path]
        if future.cancelled():
            return
        outcome = _result(future, None)
        if outcome is None:  # the worker died, maybe of another job: once more, then it is this log's fault
            if path not in self._retried:
                self._retried.add(path)
                self._read(path)
                return
            outcome = None, WORKER_DIED, None
        record, error, history_error = outcome
        self.state.done(self._name(path), path, record, error)
        try:
            self.state.save()
        except (OSError, ValueError) as exc:
            self.err(f"tessar: cannot keep the watch's state in {self.state.path}: {exc}")
        if error is not None:
            self.err(f"{path}: {error}")
        else:
            self._fights_read += 1
            if self.outbox is not None:
                self.outbox.send(fight_message(record))
            self.out(fight_line(record))
            if history_error is not None:
                self.err(f"{path}: not added to the history: {history_error}")
        self._write_page()

    def _write_page(self):
        if self.page is None:
            return
        if self._page_job is not None:
            self._page_job.cancel()  # when it has not started, this newer page replaces it
        # Copies: the list is sent to the worker later, by another thread, while this one goes on.
        self._page_job = self._submit(jobs.write_page, str(self.page), list(self.state.records),
                                      list(self.state.failures), self.top)
        self._page_job.add_done_callback(lambda f: self._inbox.put(("page", None, f)))

    def _finish(self):
        """After Ctrl-C: the logs being read are finished and kept, the page written, and the
        night's recap posted when this watch read a fight."""
        deadline = time.monotonic() + FINISH_WAIT
        while (self._reading or (self._page_job and not self._page_job.done())) and time.monotonic() < deadline:
            try:
                self._take(self._inbox.get(timeout=0.1))
            except queue.Empty:
                pass
        if self.outbox is not None:
            if self._fights_read:
                self.out("posting the night's recap")
                recap, error = guarded(lambda: self._submit(jobs.recap, self.state.records, self.state.failures,
                                                            self.top).result(timeout=FINISH_WAIT))
                if error is None:
                    self.outbox.send(*recap)
                else:
                    self.err(f"tessar: no recap: {error}")
            if not self.outbox.close(FINISH_WAIT):
                self.err("tessar: gave up posting to Discord")
        self._pool.shutdown(wait=True, cancel_futures=True)


def _result(future, died):
    """The future's result, or `died` when its process ended unexpectedly."""
    try:
        return future.result()
    except BrokenProcessPool:
        return died


def fight_line(record):
    when = record["start"][11:16] if record["start"] else record["log"]
    return (f"{when} {record['map']}, {duration(record['duration_ms'] / 1000)}: squad {record['squad_size']} "
            f"vs {record['enemy_players']}, {kills(record)} kills, {deaths(record)} deaths")


class _Forward:
    """Hands the changes to logs over to the watch's loop."""

    def __init__(self, inbox):
        self._inbox = inbox

    def dispatch(self, event):
        if event.is_directory or event.event_type not in ("created", "modified", "closed", "moved"):
            return  # opened, and closed without writing, are our own reads
        path = event.dest_path if event.event_type == "moved" else event.src_path
        if log_suffix(Path(path).name):
            self._inbox.put(("changed", path, None))
