"""The Windows build of tessar-dump (cross-built with MinGW-w64, run under Wine) writes byte for
byte what the build for this system writes, for every real log and flag set: any difference is a
portability fault (integer widths, number formatting, paths, newline translation).

Building the core twice takes minutes, so the check runs when TESSAR_CHECK_WINDOWS=1 is set (CI
sets it) and the cross compiler and Wine are installed."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

import tessar
from dumptool import FLAG_SETS, run
from reallogs import all_real_logs

ROOT = Path(__file__).resolve().parent.parent
CROSS_COMPILERS = ("x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-g++")

pytestmark = [
    pytest.mark.skipif(not os.environ.get("TESSAR_CHECK_WINDOWS"), reason="set TESSAR_CHECK_WINDOWS=1 to run"),
    pytest.mark.skipif(not any(map(shutil.which, CROSS_COMPILERS)), reason="no MinGW-w64 cross compiler"),
    pytest.mark.skipif(not shutil.which("wine"), reason="no Wine"),
]


def build(preset):
    for command in (["cmake", "--preset", preset], ["cmake", "--build", "--preset", preset]):
        done = subprocess.run(command, cwd=ROOT, capture_output=True, text=True)
        assert done.returncode == 0, done.stdout + done.stderr


@pytest.fixture(scope="module")
def native():
    beside_module = Path(tessar.__file__).resolve().parent / "tessar-dump"
    if beside_module.is_file():
        return [beside_module]
    build("dump")
    return [ROOT / "build" / "dump" / "tessar-dump"]


@pytest.fixture(scope="module")
def windows():
    build("windows-cross")
    exe = ROOT / "build" / "windows-cross" / "tessar-dump.exe"
    env = dict(os.environ, WINEPREFIX=str(ROOT / "build" / "wineprefix"), WINEDEBUG="-all", LANG="C.UTF-8")
    # The first start creates the prefix (slow) and reports it on stderr; start until a run is
    # quiet and wait until the helpers that set the prefix up have ended (a run started while
    # they were still busy once failed without a word), then keep a persistent server, which
    # spares a start per run.
    for _ in range(3):
        if not run(["wine", "cmd", "/c", "exit"], env=env).stderr:
            break
    subprocess.run(["wineserver", "--wait"], env=env)
    subprocess.run(["wineserver", "--persistent"], env=env)  # status 2: one is running already
    yield [shutil.which("wine"), exe], env
    subprocess.run(["wineserver", "--kill"], env=env)


def test_needs_no_library_beside_it(windows):
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    if not objdump:
        pytest.skip("no MinGW-w64 objdump")
    done = run([objdump, "-p", windows[0][1]], check=True)
    dlls = {line.split()[-1].lower() for line in done.stdout.decode().splitlines() if "DLL Name:" in line}
    assert dlls and dlls <= {"kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll", "advapi32.dll"}, dlls


def without_wine_notes(stderr):
    # Wine itself may still say something on a machine where it is new (a prefix made or
    # updated); those lines start with "wine: " and are not the driver's.
    return b"".join(line for line in stderr.splitlines(keepends=True) if not line.startswith(b"wine: "))


@pytest.mark.parametrize("flags", FLAG_SETS, ids=lambda flags: " ".join(flags) or "default")
@pytest.mark.parametrize("log", all_real_logs(), ids=lambda p: p.name)
def test_same_output_as_native(native, windows, log, flags):
    command, env = windows
    linux = run(native, *flags, log)
    under_wine = run(command, *flags, log, env=env)
    if under_wine.returncode and not under_wine.stdout and not under_wine.stderr:
        # tessar-dump says why whenever it fails; a failure without a word is Wine not having
        # started it (seen once in CI, not reproduced), so that run is repeated once.
        under_wine = run(command, *flags, log, env=env)
    assert under_wine.returncode == linux.returncode, under_wine.stderr
    assert without_wine_notes(under_wine.stderr) == linux.stderr
    assert under_wine.stdout == linux.stdout


def test_file_names_in_utf8(native, windows, tmp_path):
    # A non-ASCII output name goes through the wide-character file API and the atomic replace.
    log = next((p for p in all_real_logs() if p.name == "wvw-20211112.zevtc"), None)
    if log is None:
        pytest.skip("real log wvw-20211112.zevtc not available")
    command, env = windows
    linux_out, windows_out = tmp_path / "linux.json", tmp_path / "Zoë ✓ résumé.json"
    windows_out.write_text("an older result")
    assert run(native, "-o", linux_out, log).returncode == 0
    done = run(command, "-o", windows_out, log, env=env)
    assert done.returncode == 0, done.stderr
    assert windows_out.read_bytes() == linux_out.read_bytes()
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted([linux_out.name, windows_out.name])
