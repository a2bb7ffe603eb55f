"""Running the `tessar` command in tests: in this process through main(), or as a child process
(`python3 -m tessar_cli`) that imports the module and package from where this process found them."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import tessar
from builder import SC, Log, zevtc

pytest.importorskip("rich", reason="the tessar command needs the test extra: pip install '.[test]'")
try:
    import tessar_cli
except ImportError:  # a build folder on PYTHONPATH: the pure-Python package runs from source
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src"))
    import tessar_cli
from tessar_cli.cli import main  # noqa: E402

GREEN, RED = 2767, 707
ME, ALLY, FOE = 0x10, 0x11, 0x90


def fight_bytes(damage=1000):
    """Two squad players on green (ME records) and one red enemy player that ME hits twice on
    Eternal Battlegrounds; a 5 s fight."""
    log = Log()
    log.player(ME, character="Alpha", account=":Alpha.1", subgroup=1)
    log.player(ALLY, character="Beta", account=":Beta.2", subgroup=2)
    log.player(FOE, character="Gamma", account=":Gamma.3", profession=8, elite=18)
    log.skill(5, "Strike")
    log.event(time=0, is_statechange=SC.MAP_ID, src_agent=38)
    for addr, team in ((ME, GREEN), (ALLY, GREEN), (FOE, RED)):
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team)
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    for t in (1000, 2000):
        log.event(time=t, src_agent=ME, dst_agent=FOE, value=damage, skill_id=5, iff=1)
    log.event(time=5000, src_agent=ALLY)
    return zevtc(log.to_bytes())


def child_env():
    paths = {str(Path(tessar.__file__).parent), str(Path(tessar_cli.__file__).parent.parent)}
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([*paths, os.environ.get("PYTHONPATH", "")]))
    return env


def run_child(args, **kwargs):
    """`python3 -m tessar_cli ARGS` in a child process; a CompletedProcess with text output."""
    return subprocess.run([sys.executable, "-m", "tessar_cli", *map(str, args)], env=child_env(),
                          capture_output=True, text=True, timeout=300, **kwargs)


def run_main(capsys, args):
    """(exit status, stderr lines) of main(ARGS) run here."""
    try:
        status = main([str(a) for a in args])
    except SystemExit as exc:  # argparse's usage errors
        status = exc.code
    return status, capsys.readouterr().err.splitlines()
