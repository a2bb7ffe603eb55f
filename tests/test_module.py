"""The module's Python surface: functions, signatures, argument rules, results and exceptions."""

import errno
import inspect
import os
import pathlib
import re
import subprocess

import pytest

import tessar
from builder import SC, Log, read_zip_entries, zevtc
from reallogs import real_log

FLAGS = ("replay", "skill_damage", "timeseries", "missiles", "rotation", "modifiers")


def squad_log():
    """One recording player (team 697) who hits one guard for 250."""
    log = Log(build="20260430")
    log.player(0x100, character="Recorder", account=":Recorder.1234", subgroup=2, profession=1, elite=0)
    log.player(0x101, character="Friend", account=":Friend.5678", subgroup=2, profession=2, elite=0)
    log.npc(0x200, name="Guard", species=1234)
    log.skill(5, "Strike")
    log.event(time=1000, src_agent=0x100, is_statechange=SC.POV)
    log.event(time=1000, src_agent=0x100, value=697, is_statechange=SC.TEAM_CHANGE)
    log.event(time=1000, src_agent=0x101, value=697, is_statechange=SC.TEAM_CHANGE)
    log.event(time=1500, src_agent=0x100, dst_agent=0x200, value=250, skill_id=5, iff=1)
    log.event(time=4000, src_agent=0x101, dst_agent=0x200, value=100, skill_id=5, iff=1)
    return log


@pytest.fixture
def log_bytes():
    return zevtc(squad_log().to_bytes())


@pytest.fixture
def log_path(tmp_path, log_bytes):
    path = tmp_path / "fight.zevtc"
    path.write_bytes(log_bytes)
    return str(path)


def all_dicts(obj):
    if isinstance(obj, dict):
        yield obj
        children = obj.values()
    elif isinstance(obj, list):
        children = obj
    else:
        return
    for child in children:
        yield from all_dicts(child)


# --- the module object and its functions ---------------------------------------------------------

def test_module_holds_exactly_the_four_functions():
    public = sorted(name for name in dir(tessar) if not name.startswith("__"))
    assert public == ["anonymize_file", "parse_bytes", "parse_file", "parse_file_ei"]
    assert tessar.__doc__ == "The `tessar` Python extension module."


SIGNATURES = {
    "parse_file": "parse_file(path, replay=False, skill_damage=False, timeseries=False, missiles=False, "
                  "rotation=False, modifiers=False)",
    "parse_bytes": "parse_bytes(data, replay=False, skill_damage=False, timeseries=False, missiles=False, "
                   "rotation=False, modifiers=False)",
    "parse_file_ei": "parse_file_ei(path, *, replay=False, skill_damage=False, timeseries=False, "
                     "missiles=False, rotation=False, modifiers=False)",
    "anonymize_file": "anonymize_file(in_path, out_path)",
}


@pytest.mark.parametrize("name, line", SIGNATURES.items(), ids=SIGNATURES.keys())
def test_signature_line_and_doc(name, line):
    fn = getattr(tessar, name)
    # The interpreter takes the signature from the doc string's first line and strips it from __doc__.
    assert name + fn.__text_signature__ == line
    assert name + str(inspect.signature(fn)) == line
    prose = fn.__doc__
    assert prose.strip() and not prose.startswith(name + "(")
    if name != "anonymize_file":
        assert all(flag in prose for flag in FLAGS)
    if name == "parse_file_ei":
        assert "not available" not in prose.lower()


# --- argument rules ------------------------------------------------------------------------------

class Text(str):
    pass


class Data(bytes):
    pass


# Every call gets a valid log path `p` and valid log bytes `d`, so a missing check would return a
# result instead of raising.
REJECTED = {
    "path object": (lambda p, d: tessar.parse_file(pathlib.Path(p)),
                    "parse_file() argument 'path' must be str, not PosixPath"),
    "bytes path": (lambda p, d: tessar.parse_file(os.fsencode(p)), "argument 'path' must be str, not bytes"),
    "int path": (lambda p, d: tessar.parse_file(3), "argument 'path' must be str, not int"),
    "ei path object": (lambda p, d: tessar.parse_file_ei(pathlib.Path(p)),
                       "parse_file_ei() argument 'path' must be str"),
    "in_path bytes": (lambda p, d: tessar.anonymize_file(os.fsencode(p), p + ".out"),
                      "anonymize_file() argument 'in_path' must be str, not bytes"),
    "out_path object": (lambda p, d: tessar.anonymize_file(p, pathlib.Path(p + ".out")),
                        "anonymize_file() argument 'out_path' must be str, not PosixPath"),
    "bytearray data": (lambda p, d: tessar.parse_bytes(bytearray(d)),
                       "parse_bytes() argument 'data' must be bytes, not bytearray"),
    "memoryview data": (lambda p, d: tessar.parse_bytes(memoryview(d)), "argument 'data' must be bytes"),
    "str data": (lambda p, d: tessar.parse_bytes(p), "argument 'data' must be bytes, not str"),
    "int flag": (lambda p, d: tessar.parse_file(p, replay=1), "argument 'replay' must be bool, not int"),
    "None flag": (lambda p, d: tessar.parse_bytes(d, timeseries=None),
                  "argument 'timeseries' must be bool, not NoneType"),
    "str flag": (lambda p, d: tessar.parse_file(p, modifiers="yes"), "argument 'modifiers' must be bool"),
    "positional int flag": (lambda p, d: tessar.parse_file(p, False, False, False, False, False, 1),
                            "argument 'modifiers' must be bool, not int"),
    "ei int flag": (lambda p, d: tessar.parse_file_ei(p, rotation=0), "argument 'rotation' must be bool"),
    "ei positional flag": (lambda p, d: tessar.parse_file_ei(p, True), "positional argument"),
    "missing path": (lambda p, d: tessar.parse_file(), "'path'"),
    "missing data": (lambda p, d: tessar.parse_bytes(replay=True), "'data'"),
    "missing out_path": (lambda p, d: tessar.anonymize_file(p), "'out_path'"),
    "surplus positional": (lambda p, d: tessar.parse_file(p, *[False] * 7), "at most 7 arguments"),
    "surplus anonymize": (lambda p, d: tessar.anonymize_file(p, p + ".a", p + ".b"), "at most 2 arguments"),
    "unknown keyword": (lambda p, d: tessar.parse_bytes(d, colour=True), "'colour'"),
    "ei unknown keyword": (lambda p, d: tessar.parse_file_ei(p, skill_dmg=True), "'skill_dmg'"),
}


@pytest.mark.parametrize("call, message", REJECTED.values(), ids=REJECTED.keys())
def test_rejected_arguments_raise_type_error(call, message, log_path, log_bytes):
    with pytest.raises(TypeError, match=re.escape(message)):
        call(log_path, log_bytes)


ACCEPTED = {
    "positional flag": lambda p, d: tessar.parse_file(p, True),
    "all positional flags": lambda p, d: tessar.parse_bytes(d, False, True, False, True, False, True),
    "keyword path": lambda p, d: tessar.parse_file(path=p, rotation=False),
    "str subclass path": lambda p, d: tessar.parse_file(Text(p)),
    "bytes subclass data": lambda p, d: tessar.parse_bytes(Data(d), timeseries=True),
}


@pytest.mark.parametrize("call", ACCEPTED.values(), ids=ACCEPTED.keys())
def test_accepted_arguments(call, log_path, log_bytes):
    assert isinstance(call(log_path, log_bytes), dict)


# Where each flag's block shows up; a flag wired to the wrong option moves or loses its block.
FLAG_BLOCKS = [
    ("replay", None, "replay"),
    ("missiles", None, "missiles"),
    ("modifiers", None, "damage_mod_map"),
    ("modifiers", 0, "damage_mods"),
    ("skill_damage", 0, "skill_damage"),
    ("skill_damage", 0, "per_target"),
    ("timeseries", 0, "per_second"),
    ("rotation", 0, "rotation"),
]


@pytest.mark.parametrize("flag, player, key", FLAG_BLOCKS)
def test_each_flag_adds_its_block_by_position_and_keyword(flag, player, key, log_path, log_bytes):
    def holder(report):
        return report if player is None else report["players"][player]

    positional = [name == flag for name in FLAGS]
    assert key in holder(tessar.parse_file(log_path, *positional))
    assert key in holder(tessar.parse_bytes(log_bytes, **{flag: True}))
    others_on = {name: name != flag for name in FLAGS}
    assert key not in holder(tessar.parse_bytes(log_bytes, **others_on))


def test_numpy_booleans_are_accepted_as_flags(log_path, log_bytes):
    np = pytest.importorskip("numpy")
    assert tessar.parse_bytes(log_bytes, replay=np.True_, missiles=np.bool_(False)) == tessar.parse_bytes(
        log_bytes, replay=True, missiles=False)
    assert tessar.parse_file_ei(log_path, modifiers=np.True_) == tessar.parse_file_ei(log_path, modifiers=True)
    with pytest.raises(TypeError, match="'replay' must be bool"):
        tessar.parse_bytes(log_bytes, replay=np.int64(1))


def test_path_with_nul_is_refused_before_any_file_is_touched(tmp_path, log_path):
    out = tmp_path / "out.zevtc"
    before = sorted(os.listdir(tmp_path))
    calls = [
        lambda: tessar.parse_file(log_path + "\0.bak"),
        lambda: tessar.parse_file_ei(log_path + "\0"),
        lambda: tessar.anonymize_file(log_path + "\0", str(out)),
        # The C file API would stop at the NUL and write `out` itself.
        lambda: tessar.anonymize_file(log_path, str(out) + "\0.tmp"),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="embedded null character in path"):
            call()
    assert sorted(os.listdir(tmp_path)) == before


def test_undecodable_file_names_round_trip_through_fsdecode(tmp_path, log_bytes):
    folder = os.fsencode(str(tmp_path))
    present = folder + b"/fight-\xff.zevtc"
    with open(present, "wb") as f:
        f.write(log_bytes)
    assert tessar.parse_file(os.fsdecode(present)) == tessar.parse_bytes(log_bytes)

    missing = os.fsdecode(folder + b"/gone-\xfe.zevtc")
    with pytest.raises(FileNotFoundError) as raised:
        tessar.parse_file(missing)
    assert raised.value.filename == missing


# --- errors --------------------------------------------------------------------------------------

# (call given the temp folder `t` and a valid log `p`, exception, errno, the filename it names)
OS_ERRORS = {
    "parse missing file": (lambda t, p: tessar.parse_file(t + "/missing.zevtc"),
                           FileNotFoundError, errno.ENOENT, "{t}/missing.zevtc"),
    "parse directory": (lambda t, p: tessar.parse_file(t), IsADirectoryError, errno.EISDIR, "{t}"),
    "anonymize missing input": (lambda t, p: tessar.anonymize_file(t + "/missing.zevtc", t + "/o.zevtc"),
                                FileNotFoundError, errno.ENOENT, "{t}/missing.zevtc"),
    "anonymize into missing folder": (lambda t, p: tessar.anonymize_file(p, t + "/none/o.zevtc"),
                                      FileNotFoundError, errno.ENOENT, "{t}/none/o.zevtc"),
    "anonymize onto directory": (lambda t, p: tessar.anonymize_file(p, t), IsADirectoryError, errno.EISDIR, "{t}"),
}


@pytest.mark.parametrize("call, kind, code, filename", OS_ERRORS.values(), ids=OS_ERRORS.keys())
def test_file_failures_raise_os_error_with_errno_and_filename(call, kind, code, filename, tmp_path, log_path):
    with pytest.raises(kind) as raised:
        call(str(tmp_path), log_path)
    assert isinstance(raised.value, OSError)
    assert raised.value.errno == code
    assert raised.value.strerror == os.strerror(code)
    assert raised.value.filename == filename.format(t=tmp_path)


# Log errors reach Python as ValueError carrying the reader's text unchanged.
VALUE_ERRORS = {
    "empty": (b"", "buffer too short: need 16 bytes at offset 0, have 0"),
    "not deflate": (b"\xff\xfe\xfd garbage that is neither EVTC nor PK",
                    "zevtc container error: corrupt deflate stream"),
    "bad zip": (b"PK" + b"\0" * 40, "zevtc container error: bad zip"),
    "bad magic": (zevtc(b"NOPE" + b"\0" * 60), "not an evtc file: bad magic"),
    "revision 0": (Log(revision=0).to_bytes(), "unsupported evtc revision 0 (only revision 1 is supported)"),
}


@pytest.mark.parametrize("data, message", VALUE_ERRORS.values(), ids=VALUE_ERRORS.keys())
def test_log_errors_raise_value_error_with_the_readers_text(data, message, tmp_path):
    with pytest.raises(ValueError) as raised:
        tessar.parse_bytes(data)
    assert str(raised.value) == message

    path = tmp_path / "broken.zevtc"
    path.write_bytes(data)
    with pytest.raises(ValueError) as raised:
        tessar.parse_file(str(path))
    assert str(raised.value) == message


def test_anonymize_writes_nothing_when_the_input_is_not_a_log(tmp_path):
    broken = tmp_path / "broken.zevtc"
    broken.write_bytes(b"PK" + b"\0" * 40)
    out = tmp_path / "out.zevtc"
    with pytest.raises(ValueError, match="^zevtc container error: bad zip$"):
        tessar.anonymize_file(str(broken), str(out))
    assert sorted(os.listdir(tmp_path)) == ["broken.zevtc"]


# --- results -------------------------------------------------------------------------------------

def test_file_and_bytes_give_the_same_report_with_sorted_keys(log_path, log_bytes):
    everything = dict.fromkeys(FLAGS, True)
    report = tessar.parse_bytes(log_bytes, **everything)
    assert tessar.parse_file(log_path, **everything) == report

    for d in all_dicts(report):
        assert list(d) == sorted(d)
    assert (report["schema_version"], report["tessar_version"]) == ("0.2", "0.3.2")
    keys = [key for key in report if key in ("encounter", "players", "schema_version", "skill_map", "tessar_version")]
    assert keys == ["encounter", "players", "schema_version", "skill_map", "tessar_version"]


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="needs named pipes")
def test_a_file_without_a_size_reads_whole(tmp_path):
    # A pipe reports no size: the reader grows its buffer read after read. Raw, the log spans
    # several reads.
    log = squad_log()
    for t in range(4000):
        log.event(time=2000 + t, src_agent=0x100, dst_agent=0x200, value=1 + t % 7, skill_id=5, iff=1)
    raw = log.to_bytes()
    assert len(raw) > 3 * 65536
    source, pipe = tmp_path / "fight.evtc", tmp_path / "pipe"
    source.write_bytes(raw)
    os.mkfifo(pipe)
    # The writer is another process: the call holds the interpreter lock while it reads.
    writer = subprocess.Popen(["sh", "-c", 'cat "$0" > "$1"', str(source), str(pipe)])
    try:
        assert tessar.parse_file(str(pipe)) == tessar.parse_bytes(raw)
    finally:
        writer.kill()  # still waiting for a reader if the call failed before opening the pipe
        writer.wait()


def test_real_log_converts_to_sorted_dicts():
    report = tessar.parse_file(str(real_log("wvw-20211112.zevtc")), **dict.fromkeys(FLAGS, True))
    for d in all_dicts(report):
        assert list(d) == sorted(d)


def test_anonymize_file_writes_one_entry_archive_and_returns_the_count(tmp_path):
    source = tmp_path / "fight.evtc"  # a raw log in, still a zip out
    source.write_bytes(squad_log().to_bytes())
    out = tmp_path / "new.zevtc"
    out.write_bytes(b"old contents are replaced")

    count = tessar.anonymize_file(str(source), str(out))
    assert type(count) is int and count == 2  # Recorder and Friend

    [(name, data)] = read_zip_entries(out.read_bytes())
    assert name == "new.evtc"
    assert data.startswith(b"EVTC") and b"Recorder" not in data and b"Friend" not in data


@pytest.mark.parametrize("enabled", [True, False])
def test_conversion_leaves_the_garbage_collector_as_it_found_it(enabled, log_bytes):
    import gc
    was = gc.isenabled()
    try:
        (gc.enable if enabled else gc.disable)()
        tessar.parse_bytes(log_bytes, timeseries=True)
        with pytest.raises(ValueError):
            tessar.parse_bytes(b"")
        assert gc.isenabled() is enabled
    finally:
        (gc.enable if was else gc.disable)()
