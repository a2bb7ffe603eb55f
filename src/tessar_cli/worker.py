"""One log's job: parse or anonymize it and write the output, or reduce it to its night-summary
record. Runs in worker processes, local or on Dask workers, so everything here is picklable by
reference and reads only the job."""

import os
from dataclasses import dataclass
from pathlib import Path

import tessar

from . import jsontext
from .atomic import write_atomic

FLAGS = ("replay", "skill_damage", "timeseries", "missiles", "rotation", "modifiers")
# The blocks the community's top-stats tools read: per-skill and per-target damage, the series,
# casts, damage modifiers and replay positions.
COMPAT_FLAGS = ("replay", "skill_damage", "timeseries", "rotation", "modifiers")


@dataclass(frozen=True)
class Job:
    source: str
    output: str = ""  # none for "summary": its record goes back to the parent
    action: str = "parse"  # "parse", "ei", "anonymize" or "summary"
    flags: tuple = ()  # names from FLAGS that are set
    compat: bool = False  # EI only: add the keys the community's top-stats tools read (sets COMPAT_FLAGS)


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
    flags = {name: True for name in job.flags + (COMPAT_FLAGS if job.compat else ())}
    if job.action == "ei":
        doc = tessar.parse_file_ei(job.source, **flags)
        if job.compat:
            from . import compat

            compat.compat(doc, Path(job.source).name, modified=os.stat(job.source).st_mtime)
            return jsontext.dumps(doc, sort_keys=True)
    else:
        doc = tessar.parse_file(job.source, **flags)
    return jsontext.dumps(doc)


def remote(job):
    """(value, None) or (None, error text): the half of a job that may run on another machine.
    The value is the JSON bytes of a parse, or the fight record of a summary: a few kilobytes,
    so a Report is never sent between processes."""
    if job.action == "summary":
        from . import night

        return guarded(lambda: night.read_fight(job.source))
    return guarded(lambda: render(job))


def finish(job, outcome):
    """Complete `remote(job)`'s outcome here: write a parse's output. (value for the parent or
    None, error text or None)."""
    value, error = outcome
    if job.action == "summary" or error is not None:
        return value, error
    error = guarded(lambda: write_atomic(job.output, value))[1]
    return None, error and f"cannot write {job.output}: {error}"


def run(job):
    """Do the whole job here: (value for the parent or None, error text or None)."""
    if job.action == "anonymize":
        return None, guarded(lambda: tessar.anonymize_file(job.source, job.output))[1]
    return finish(job, remote(job))
