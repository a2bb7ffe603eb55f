"""Running tessar-dump, the command-line driver built beside the module (it is not part of an
installed package, so the tests that need it skip without it)."""

import json
import subprocess
import tempfile
from pathlib import Path

import pytest

import tessar
from tessar_cli.worker import FLAGS as FLAG_NAMES

# Default flags, each flag alone, every flag, and the EI document with every flag.
FLAG_SETS = ((), *((f"--{name}",) for name in FLAG_NAMES), ("--all",), ("--ei", "--all"))


def native_dump():
    path = Path(tessar.__file__).resolve().parent / "tessar-dump"
    if not path.is_file():
        pytest.skip("tessar-dump is not built beside the module")
    return path


def run(command, *args, timeout=600, **kwargs):
    """Runs `command` with `args`; its output goes through files, not pipes: Wine's helper
    processes inherit the pipes and keep them open long after the program ends."""
    argv = [*map(str, command), *map(str, args)]
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(argv, stdout=out, stderr=err, timeout=timeout, **kwargs).returncode
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(argv, code, out.read(), err.read())


def python_json(log, flags):
    """What the dump must write: the module's result as Python's json writes it."""
    kwargs = {name: "--all" in flags or f"--{name}" in flags for name in FLAG_NAMES}
    result = (tessar.parse_file_ei if "--ei" in flags else tessar.parse_file)(str(log), **kwargs)
    return json.dumps(result, ensure_ascii=False, separators=(",", ":")).encode() + b"\n"
