"""Running jobs: in this process, in a pool of local worker processes, or on a Dask cluster."""

import multiprocessing
import os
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


def run_local(jobs, workers, reporter):
    """Each job's outcome goes to `reporter.done`. Largest logs first, so no big one is left to
    run alone at the end."""
    jobs = sorted(jobs, key=_size, reverse=True)
    if workers <= 1 or len(jobs) <= 1:
        for job in jobs:
            reporter.done(job.source, worker.run(job))
        return
    lost = _run_pool(jobs, workers, reporter)
    # A process that died took every job it and its pool still held; run those one by one, each
    # in a new process, so only the log that ends its process is reported.
    for job in lost:
        if _run_pool([job], 1, reporter):
            reporter.done(job.source, WORKER_DIED)


def _run_pool(jobs, workers, reporter):
    """Run `jobs` in `workers` processes; returns the jobs whose process died."""
    lost = []
    pool = ProcessPoolExecutor(min(workers, len(jobs)), mp_context=_start_method())
    try:
        futures = {pool.submit(worker.run, job): job for job in jobs}
        for future in as_completed(futures):
            job = futures[future]
            try:
                error = future.result()
            except BrokenProcessPool:
                lost.append(job)
                continue
            reporter.done(job.source, error)
    except BaseException:
        pool.shutdown(wait=False, cancel_futures=True)
        raise
    pool.shutdown()
    return lost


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


def run_dask(jobs, address, reporter):
    """Parse on the Dask cluster at `address`; outputs are written here. Each task opens its log by
    path, so the logs must be where every worker can read them under the same path."""
    from distributed import Client, as_completed as completed

    with Client(address) as client:
        futures = client.map(worker.render_guarded, jobs, pure=False)
        owners = dict(zip(futures, jobs))
        for future in completed(futures):
            job = owners.pop(future)
            try:
                rendered = future.result()
            except Exception as exc:  # the task or its worker failed
                rendered = None, worker.error_text(exc)
            future.release()
            reporter.done(job.source, worker.write(job, rendered))


def _size(job):
    try:
        return os.path.getsize(job.source)
    except OSError:
        return 0
