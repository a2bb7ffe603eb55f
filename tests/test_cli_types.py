"""Type information: the stub matches the built module (mypy.stubtest), its records match the dicts
the module returns, the examples type-check against it, and an installed copy is found."""

import ast
import shutil
import site
import subprocess
import sys
from pathlib import Path

import pytest

import tessar
from builder import Log, SC
from cli_helpers import child_env
from reallogs import all_real_logs

REPO = Path(__file__).resolve().parent.parent
MODULE_DIR = Path(tessar.__file__).resolve().parent
INSTALLED = str(MODULE_DIR) in map(str, map(Path.resolve, map(Path, site.getsitepackages())))
STUB = MODULE_DIR / "tessar.pyi" if INSTALLED else REPO / "src" / "python" / "tessar.pyi"


def mypy(tmp_path, *args):
    """Run a mypy tool in a child process. An installed module's stub must be found where it was
    installed (mypy reads the stub-only package); a build folder's module gets the source stub
    through MYPYPATH."""
    pytest.importorskip("mypy")
    env = dict(child_env(), MYPY_CACHE_DIR=str(tmp_path / "cache"))
    if not INSTALLED:
        (tmp_path / "stubs").mkdir()
        shutil.copy(STUB, tmp_path / "stubs")
        env["MYPYPATH"] = str(tmp_path / "stubs")
    return subprocess.run([sys.executable, "-m", *args], env=env, cwd=tmp_path, capture_output=True,
                          text=True, timeout=600)


def test_stub_matches_the_built_module(tmp_path):
    if INSTALLED:
        assert (MODULE_DIR / "py.typed").is_file()
        assert (MODULE_DIR / "tessar-stubs" / "__init__.pyi").read_bytes() == STUB.read_bytes()
    done = mypy(tmp_path, "mypy.stubtest", "tessar")
    assert done.returncode == 0, done.stdout + done.stderr


def test_examples_and_typed_use_type_check(tmp_path):
    use = tmp_path / "use.py"
    use.write_text(
        "import tessar\n"
        "report = tessar.parse_file('x.zevtc', skill_damage=True)\n"
        "total: int = report['players'][0]['damage']['total']\n"
        "tessar.parse_file_ei('x.zevtc', True)\n"            # flags are keyword-only
        "tessar.parse_bytes(bytearray())\n"                  # bytes only
        "report['players'][0]['damage']['totl']\n")          # no such key
    done = mypy(tmp_path, "mypy", "--check-untyped-defs", str(REPO / "examples"), use.name)
    errors = [line.split(": error: ")[0] for line in done.stdout.splitlines() if ": error: " in line]
    assert errors == ["use.py:4", "use.py:5", "use.py:6"], done.stdout + done.stderr


def stub_records():
    """{record name: {key: annotation}} of the stub's TypedDicts."""
    tree = ast.parse(STUB.read_text())
    return {node.name: {s.target.id: s.annotation for s in node.body if isinstance(s, ast.AnnAssign)}
            for node in tree.body if isinstance(node, ast.ClassDef)}


def _optional(annotation):
    return isinstance(annotation, ast.Subscript) and ast.unparse(annotation.value) == "NotRequired"


LEAVES = {"int": lambda v: isinstance(v, int) and not isinstance(v, bool), "str": lambda v: isinstance(v, str),
          "bool": lambda v: isinstance(v, bool), "float | None": lambda v: v is None or isinstance(v, float),
          "str | None": lambda v: v is None or isinstance(v, str), "Any": lambda v: True}


def conforms(value, annotation, records, path, problems):
    """Collects where `value` differs from the stub's `annotation`."""
    if _optional(annotation):
        annotation = annotation.slice
    text = ast.unparse(annotation)
    if text in records:
        fields = records[text]
        missing = {k for k, a in fields.items() if not _optional(a)} - set(value)
        unknown = set(value) - set(fields)
        if missing or unknown:
            problems.append(f"{path}: missing {sorted(missing)}, not in the stub {sorted(unknown)}")
        for key in set(value) & set(fields):
            conforms(value[key], fields[key], records, f"{path}.{key}", problems)
    elif text.startswith("List["):
        for i, item in enumerate(value):
            conforms(item, annotation.slice, records, f"{path}[{i}]", problems)
    elif text.startswith("dict["):
        for key, item in value.items():
            conforms(item, annotation.slice.elts[1], records, f"{path}[{key!r}]", problems)
    elif not LEAVES[text](value):
        problems.append(f"{path}: {value!r} is no {text}")


def fight_with_optional_keys():
    """A player with subgroup, marker-free; an enemy player; a skill with auto-attack unknown."""
    log = Log()
    log.player(0x10, character="Alpha", account=":Alpha.1")
    log.player(0x90, character="Foe", account=":Foe.2", profession=8, elite=18)
    log.skill(5, "Strike")
    for addr, team in ((0x10, 2767), (0x90, 707)):
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team)
    log.event(time=0, is_statechange=SC.POV, src_agent=0x10)
    log.event(time=1000, src_agent=0x10, dst_agent=0x90, value=300, skill_id=5, iff=1)
    return log.to_bytes()


def test_stub_records_match_the_reports_the_module_returns():
    flags = dict(replay=True, skill_damage=True, timeseries=True, missiles=True, rotation=True, modifiers=True)
    reports = [tessar.parse_bytes(fight_with_optional_keys(), **flags), tessar.parse_bytes(fight_with_optional_keys())]
    reports += [tessar.parse_file(str(p), **flags) for p in all_real_logs()[-1:]]  # the WvW fight
    records = stub_records()
    problems = []
    for report in reports:
        conforms(report, ast.Name("Report"), records, "report", problems)
    assert problems == []
