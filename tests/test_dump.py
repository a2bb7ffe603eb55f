"""tessar-dump writes exactly the JSON text Python writes for the module's result, and fails as the
module does."""

import pytest

import tessar
from builder import SC, Log, zevtc
from dumptool import native_dump, python_json, run
from reallogs import real_log


@pytest.mark.parametrize(
    "name, flags",
    [
        ("wvw-20211112.zevtc", ()),
        ("wvw-20211112.zevtc", ("--all",)),
        ("wvw-20211112.zevtc", ("--ei", "--all")),
        ("wvw-20260430.zevtc", ("--skill_damage", "--timeseries")),
    ],
)
def test_real_log_text_equals_python_json(name, flags):
    log = real_log(name)
    done = run([native_dump()], *flags, log)
    assert done.returncode == 0, done.stderr
    assert done.stdout == python_json(log, flags)


def test_names_that_need_escaping(tmp_path):
    # Quotes, backslashes, control characters and non-ASCII text in names, as Python writes them.
    log = Log()
    log.player(0x100, character='Zoë "Q"\\\t\x01\x7f', account=":Zoë.1234", subgroup=1, profession=1, elite=0)
    log.player(0x200, character="Ñame ✓", account=":N.5678", subgroup=2, profession=2, elite=0)
    log.event(time=1000, src_agent=0x100, is_statechange=SC.LOG_START, value=1000)
    log.event(time=1000, src_agent=0x100, is_statechange=SC.POV)
    log.event(time=1500, src_agent=0x100, dst_agent=0x200, value=321, skill_id=5)
    log.event(time=9000, src_agent=0x100, is_statechange=SC.LOG_END, value=9000)
    path = tmp_path / "names.zevtc"
    path.write_bytes(zevtc(log.to_bytes()))
    done = run([native_dump()], "--all", path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == python_json(path, ("--all",))
    assert '"Zoë \\"Q\\"\\\\\\t\\u0001\x7f"'.encode() in done.stdout


def test_writes_the_file_given(tmp_path):
    log = real_log("wvw-20211112.zevtc")
    out = tmp_path / "out.json"
    out.write_text("an older result")
    done = run([native_dump()], "--ei", "-o", out, log)
    assert (done.returncode, done.stdout, done.stderr) == (0, b"", b"")
    assert out.read_bytes() == python_json(log, ("--ei",))
    assert [p.name for p in tmp_path.iterdir()] == ["out.json"]  # no temporary file left behind


def test_failures(tmp_path):
    revision0 = real_log("cairn-revision0-20180306.evtc.zip")
    with pytest.raises(ValueError) as raised:
        tessar.parse_file(str(revision0))
    done = run([native_dump()], revision0)
    assert (done.returncode, done.stdout, done.stderr) == (1, b"", f"tessar-dump: {raised.value}\n".encode())

    missing = tmp_path / "missing.zevtc"
    done = run([native_dump()], missing)
    assert (done.returncode, done.stderr) == (1, f"tessar-dump: {missing}: No such file or directory\n".encode())

    for args in (("--frobnicate", missing), (), (missing, missing), ("-o",)):
        done = run([native_dump()], *args)
        assert done.returncode == 2 and done.stderr.startswith(b"tessar-dump: ") and b"usage:" in done.stderr
