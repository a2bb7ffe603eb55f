"""Which logs to work on and where each output goes."""

from pathlib import Path

from .worker import Job


def plan(logs, outdir, suffix, force, **job_fields):
    """(jobs, number skipped, [(log, error text)]) for `logs` from `find_logs`.

    A log's output is OUTDIR/<its stem relative to the folder it was found under><suffix>. An
    existing output is skipped unless `force`. An output that would replace an input log, or that
    two logs would share, fails the later log instead of losing data.
    """
    outdir = Path(outdir)
    inputs = {path.resolve() for path, _ in logs}
    owners = {}
    jobs, skipped, failures = [], 0, []
    for path, rel_stem in logs:
        out = outdir / rel_stem.parent / (rel_stem.name + suffix)
        key = out.resolve()
        if key in inputs:
            failures.append((path, f"its output {out} would replace an input log"))
        elif key in owners:
            failures.append((path, f"its output {out} is also the output of {owners[key]}"))
        elif out.exists() and not force:
            owners[key] = path
            skipped += 1
        else:
            owners[key] = path
            try:
                out.parent.mkdir(parents=True, exist_ok=True)
            except OSError as exc:
                failures.append((path, f"cannot create {out.parent}: {exc}"))
                continue
            jobs.append(Job(str(path), str(out), **job_fields))
    return jobs, skipped, failures
