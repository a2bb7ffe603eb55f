"""One log's job: parse or anonymize it and write the output. Runs in worker processes, local or
on Dask workers, so everything here is picklable by reference and reads only the job."""

from dataclasses import dataclass
from pathlib import Path

import tessar

from . import compat, jsontext
from .atomic import write_atomic

FLAGS = ("replay", "skill_damage", "timeseries", "missiles", "rotation", "modifiers")


@dataclass(frozen=True)
class Job:
    source: str
    output: str
    action: str = "parse"  # "parse", "ei" or "anonymize"
    flags: tuple = ()  # names from FLAGS that are set
    compat: bool = False  # EI only: add the keys the community's top-stats tools read


def error_text(exc):
    return str(exc) or type(exc).__name__


def guarded(step):
    """(step(), None), or (None, the text of the error it raised). The module's internal-fault type
    derives from BaseException, so only the interpreter's own exits pass through."""
    try:
        return step(), None
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException as exc:
        return None, error_text(exc)


def render(job):
    """The JSON bytes of a parse job's output."""
    flags = {name: True for name in job.flags}
    if job.action == "ei":
        doc = tessar.parse_file_ei(job.source, **flags)
        if job.compat:
            doc = compat.compat(doc, Path(job.source).name)
    else:
        doc = tessar.parse_file(job.source, **flags)
    return jsontext.dumps(doc)


def render_guarded(job):
    """(JSON bytes, None) or (None, error text): the half of a parse job that may run remotely."""
    return guarded(lambda: render(job))


def write(job, rendered):
    """Write the output of `render_guarded(job)` here; None or the error text."""
    data, error = rendered
    if error is None:
        error = guarded(lambda: write_atomic(job.output, data))[1]
        error = error and f"cannot write {job.output}: {error}"
    return error


def run(job):
    """Do the whole job here; None on success or the error text."""
    if job.action == "anonymize":
        return guarded(lambda: tessar.anonymize_file(job.source, job.output))[1]
    return write(job, render_guarded(job))
