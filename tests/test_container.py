"""Unwrapping the accepted inputs: a raw image, the first entry of a zip, or a bare deflate stream."""

import io
import struct
import zipfile

import pytest

import tessar
from builder import Log, SC, raw_deflate, zevtc


def small_log():
    """A squad of one whose fight lasts 4000 ms: enough to tell two decodes apart."""
    log = Log(build="20260430")
    log.player(0x100, character="Abc", account=":Abc.1234", subgroup=2)
    log.event(time=1000, src_agent=0x100, value=7, is_statechange=SC.TEAM_CHANGE)
    log.event(time=1000, src_agent=0x100, is_statechange=SC.POV)
    for t in range(2000, 5001, 1000):
        log.event(time=t, src_agent=0x100, is_statechange=SC.HEALTH_UPDATE, dst_agent=10000)
    return log.to_bytes()


def encounter(data):
    return tessar.parse_bytes(data)["encounter"]


def local_header(method=8, compressed=0, uncompressed=0, name=b"log.evtc", extra=b""):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, 0,
                       compressed, uncompressed, len(name), len(extra)) + name + extra


def stored_zip(payload, method=0, size=None, name=b"log.evtc"):
    """Only the local header and the entry data, which is all the reader looks at."""
    return local_header(method, len(payload) if size is None else size, len(payload), name) + payload


def test_every_wrapper_yields_the_same_log():
    raw = small_log()
    expected = encounter(raw)
    assert expected["duration_ms"] == 4000 and expected["recorded_by"] == ":Abc.1234"
    for data in (zevtc(raw), zevtc(raw, method=0), raw_deflate(raw), raw_deflate(raw, level=0),
                 zevtc(raw, extra=b"\x01\x02\x03\x04"), raw_deflate(raw) + b"trailing junk"):
        assert encounter(data) == expected


@pytest.mark.parametrize("data, message", [
    # "PK" with anything but the local-header signature, or too short to hold one.
    (b"PK" + b"\0" * 28, "zevtc container error: bad zip"),
    (struct.pack("<I", 0x04034B50) + b"\0" * 25, "zevtc container error: bad zip"),
    (b"PK", "zevtc container error: bad zip"),
    (local_header(name=b"x" * 40)[:50], "zevtc container error: zip local header exceeds buffer"),
    (local_header(compressed=11) + b"\0" * 10, "zevtc container error: zip entry data exceeds buffer"),
    (stored_zip(b"abc", method=12), "zevtc container error: unsupported zip method 12"),
    (stored_zip(b"abc", method=9), "zevtc container error: unsupported zip method 9"),
    (stored_zip(b"\xff" * 10, method=8), "zevtc container error: corrupt deflate stream"),
    # Neither "EVTC" nor "PK": taken as bare deflate; "g" opens a block of the reserved type.
    (b"garbage!", "zevtc container error: corrupt deflate stream"),
    # The container does not look for the magic; the log reader does, on what came out.
    (stored_zip(b"NOPE" + b"\0" * 20), "not an evtc file: bad magic"),
    (raw_deflate(b"NOPE" + b"\0" * 20), "not an evtc file: bad magic"),
    # Empty results fail on the header, however they were produced.
    (b"", "buffer too short: need 16 bytes at offset 0, have 0"),
    (stored_zip(b""), "buffer too short: need 16 bytes at offset 0, have 0"),
    (stored_zip(b"", method=8), "buffer too short: need 16 bytes at offset 0, have 0"),
])
def test_container_errors(data, message):
    with pytest.raises(ValueError) as err:
        tessar.parse_bytes(data)
    assert str(err.value) == message


def test_three_bytes_evt_is_not_a_raw_log():
    # Fewer than four bytes cannot carry the magic, so "EVT" goes to inflation: either the
    # decompressor rejects it or its (short) output fails the header check.
    with pytest.raises(ValueError) as err:
        tessar.parse_bytes(b"EVT")
    assert str(err.value) == "zevtc container error: corrupt deflate stream" or \
        str(err.value).startswith("buffer too short: need 16 bytes at offset 0, have ")


def test_detection_looks_only_at_the_first_bytes():
    raw = small_log()
    # A raw image that happens to contain "PK" later, and a zip whose entry data begins "EVTC".
    assert encounter(raw + b"PK\x03\x04") == encounter(raw)
    assert encounter(stored_zip(raw)) == encounter(raw)
    # "PK" at the start always means zip, even when the rest would inflate.
    with pytest.raises(ValueError, match="^zevtc container error: bad zip$"):
        tessar.parse_bytes(b"PK" + raw_deflate(raw)[:20])


def test_entry_data_may_end_exactly_at_the_buffer_end():
    raw = small_log()
    exact = stored_zip(raw)
    assert encounter(exact)["duration_ms"] == 4000
    with pytest.raises(ValueError, match="^zevtc container error: zip entry data exceeds buffer$"):
        tessar.parse_bytes(stored_zip(raw, size=len(raw) + 1))


def test_only_the_first_zip_entry_is_read():
    raw = small_log()
    first = stored_zip(raw, name=b"a.evtc")
    second = stored_zip(b"not a log at all", name=b"b.evtc")
    assert encounter(first + second) == encounter(raw)
    with pytest.raises(ValueError, match="^not an evtc file: bad magic$"):
        tessar.parse_bytes(second + first)


@pytest.mark.parametrize("stated", [0, 1, 0xFFFFFFFF])
def test_uncompressed_size_in_the_zip_header_is_not_trusted(stated):
    raw = small_log()
    payload = raw_deflate(raw)
    data = local_header(8, len(payload), stated) + payload
    assert encounter(data) == encounter(raw)


def test_truncated_deflate_stream_yields_what_was_decoded():
    raw = small_log()
    events_at = len(raw) - 6 * 64
    # Level 0 writes one stored block behind a 5-byte header, so cutting the stream at 5 + k
    # yields exactly the first k bytes of the image.
    stream = raw_deflate(raw, level=0)
    assert len(stream) == len(raw) + 5
    # Cut inside the fourth event: three whole events remain (times 1000, 1000, 2000).
    cut = stream[:5 + events_at + 3 * 64 + 10]
    assert encounter(cut)["duration_ms"] == 1000
    assert encounter(local_header(8, len(cut), len(raw)) + cut)["duration_ms"] == 1000
    # Cut inside the agent table: the reader reports the bytes that did arrive.
    with pytest.raises(ValueError) as err:
        tessar.parse_bytes(stream[:5 + 20 + 50])
    assert str(err.value) == "buffer too short: need 96 bytes at offset 0, have 50"


def test_compressed_input_larger_than_the_input_window():
    # Incompressible padding in the skill names pushes the stream well past one 32 KiB read.
    import random
    rng = random.Random(5)
    log = Log()
    log.player(0x100)
    for i in range(2000):
        log.skill(100000 + i, bytes(rng.randrange(0x21, 0x7F) for _ in range(60)))
    log.event(time=10, src_agent=0x100)
    log.event(time=30, src_agent=0x100)
    raw = log.to_bytes()
    assert len(raw_deflate(raw)) > 3 * 32 * 1024
    assert encounter(zevtc(raw))["duration_ms"] == 20
    assert encounter(raw_deflate(raw))["duration_ms"] == 20


class _Unseekable(io.RawIOBase):
    """A write-only stream, like a socket or a pipe: zipfile cannot go back to fill in sizes."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def streamed_zip(raw):
    out = _Unseekable()
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("log.evtc", raw)
    return bytes(out.data)


def test_zip_entry_with_a_data_descriptor():
    # Flag bit 3 with both sizes 0 in the local header: the entry is inflated from its start,
    # and the descriptor and central directory after the stream are ignored.
    raw = small_log()
    data = streamed_zip(raw)
    flags, method, compressed = struct.unpack_from("<HH", data, 6) + struct.unpack_from("<I", data, 18)
    assert (flags & 8, method, compressed) == (8, 8, 0)
    assert encounter(data) == encounter(raw)
    # A stream cut short yields what was decoded, as for an entry whose size is stated.
    stream = raw_deflate(raw, level=0)
    cut = stream[:5 + len(raw) - 2 * 64 - 10]
    streamed = bytearray(local_header(8, 0, 0) + cut)
    struct.pack_into("<H", streamed, 6, 8)
    assert encounter(bytes(streamed)) == encounter(local_header(8, len(cut), len(raw)) + cut)
    assert encounter(bytes(streamed))["duration_ms"] == 1000  # three whole events remain


@pytest.mark.parametrize("flags, method, payload, message", [
    # Only deflate ends by itself: a stored entry of size 0 stays empty.
    (8, 0, b"EVTC", "buffer too short: need 16 bytes at offset 0, have 0"),
    # Without flag bit 3 a size of 0 means an empty entry.
    (0, 8, raw_deflate(b"EVTC" + b"\0" * 20), "buffer too short: need 16 bytes at offset 0, have 0"),
])
def test_size_zero_entries_other_than_streamed_deflate_stay_empty(flags, method, payload, message):
    data = bytearray(local_header(method, 0, 0) + payload)
    struct.pack_into("<H", data, 6, flags)
    with pytest.raises(ValueError) as err:
        tessar.parse_bytes(bytes(data))
    assert str(err.value) == message
