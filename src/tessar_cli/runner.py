"""Running jobs: in this process, in a pool of local worker processes, or on a Dask cluster."""

import multiprocessing
import os
import signal
import threading
from concurrent.futures import ProcessPoolExecutor, as_completed
from concurrent.futures.process import BrokenProcessPool

from . import worker

WORKER_DIED = "the worker process ended unexpectedly while handling this log"


def default_workers():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not on Linux
        return os.cpu_count() or 1


class Outcomes:
    """Collects what jobs hand back: each error goes to the reporter, each value is kept."""

    def __init__(self, reporter):
        self.reporter = reporter
        self.values = []  # (job, value), in the order the jobs finished

    def done(self, job, outcome):
        value, error = outcome
        if value is not None:
            self.values.append((job, value))
        self.reporter.done(job.source, error)


def run_local(jobs, workers, reporter):
    """Run the jobs; returns the (job, value) of those that handed one back. Largest logs first,
    so no big one is left to run alone at the end."""
    outcomes = Outcomes(reporter)
    jobs = sorted(jobs, key=_size, reverse=True)
    if workers <= 1 or len(jobs) <= 1:
        for job in jobs:
            outcomes.done(job, worker.run(job))
        return outcomes.values
    lost = _run_pool(jobs, workers, outcomes)
    # A process that died took every job it and its pool still held; run those one by one, each
    # in a new process, so only the log that ends its process is reported.
    for job in lost:
        if _run_pool([job], 1, outcomes):
            outcomes.done(job, (None, WORKER_DIED))
    return outcomes.values


def _run_pool(jobs, workers, outcomes):
    """Run `jobs` in `workers` processes; returns the jobs whose process died."""
    lost = []
    pool = ProcessPoolExecutor(min(workers, len(jobs)), mp_context=_start_method(), initializer=_on_ctrl_c_exit)
    try:
        futures = {pool.submit(_run_in_pool, job): job for job in jobs}
        for future in as_completed(futures):
            job = futures[future]
            try:
                outcome = future.result()
            except BrokenProcessPool:
                lost.append(job)
                continue
            outcomes.done(job, outcome)
    except BaseException:
        pool.shutdown(wait=False, cancel_futures=True)
        raise
    pool.shutdown()
    return lost


# Ctrl-C reaches every process of the command. A pool worker would report the interrupt as its
# job's result and go on with the next queued job, so the command would end only after more
# parses; instead an idle worker ends at once, and a busy one as soon as its parse returns, after
# the interrupt has removed any half-written output.
_busy = False


def _on_ctrl_c_exit():
    signal.signal(signal.SIGINT, _interrupted)


def _interrupted(signum, frame):
    if _busy:
        raise KeyboardInterrupt
    os._exit(130)


def _run_in_pool(job):
    global _busy
    _busy = True
    try:
        return worker.run(job)
    except KeyboardInterrupt:
        os._exit(130)
    finally:
        _busy = False


def _start_method():
    """fork starts workers in milliseconds but is safe only while this process has no other thread
    (the progress bar runs one); forkserver starts a clean server once, which forks the workers."""
    methods = multiprocessing.get_all_start_methods()
    if "fork" in methods and threading.active_count() == 1:
        return multiprocessing.get_context("fork")
    if "forkserver" in methods:
        context = multiprocessing.get_context("forkserver")
        context.set_forkserver_preload([worker.__name__])  # imported once, before the workers fork
        return context
    return multiprocessing.get_context("spawn")


class SchedulerUnreachable(Exception):
    pass


def run_dask(jobs, address, reporter):
    """Run the jobs on the Dask cluster at `address`; outputs are written here. Returns as
    `run_local` does. Each task opens its log by path, so the logs must be where every worker can
    read them under the same path. Raises SchedulerUnreachable when no scheduler answers there
    within Dask's connect timeout (distributed.comm.timeouts.connect)."""
    from distributed import Client, as_completed as completed

    try:
        client = Client(address)
    except (OSError, ValueError) as exc:  # nothing listens there, or no address Dask can read
        raise SchedulerUnreachable(worker.error_text(exc)) from None
    outcomes = Outcomes(reporter)
    with client:
        futures = client.map(worker.remote, jobs, pure=False)
        owners = dict(zip(futures, jobs))
        for future in completed(futures):
            job = owners.pop(future)
            try:
                outcome = future.result()
            except Exception as exc:  # the task or its worker failed
                outcome = None, worker.error_text(exc)
            future.release()
            outcomes.done(job, worker.finish(job, outcome))
    return outcomes.values


def _size(job):
    try:
        return os.path.getsize(job.source)
    except OSError:
        return 0
