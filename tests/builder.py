"""A small writer of EVTC images for tests: header, agents, skills and events with named fields.

    log = Log(build="20260430")
    log.player(0x100, character="Abc", account=":Abc.1234", subgroup=3, profession=1, elite=0)
    log.skill(740, "Might")
    log.event(time=1000, src_agent=0x100, is_statechange=SC.POV)
    data = zevtc(log.to_bytes())
"""

import struct
import zlib

NON_PLAYER = 0xFFFFFFFF

# One 64-byte combat event record, in file order.
EVENT_FIELDS = (
    ("time", "Q"), ("src_agent", "Q"), ("dst_agent", "Q"),
    ("value", "i"), ("buff_damage", "i"), ("overstack_value", "I"), ("skill_id", "I"),
    ("src_instance_id", "H"), ("dst_instance_id", "H"),
    ("src_master_instance_id", "H"), ("dst_master_instance_id", "H"),
    ("iff", "B"), ("buff", "B"), ("result", "B"), ("is_activation", "B"),
    ("is_buff_remove", "B"), ("is_ninety", "B"), ("is_fifty", "B"), ("is_moving", "B"),
    ("is_statechange", "B"), ("is_flanking", "B"), ("is_shields", "B"), ("is_offcycle", "B"),
    ("pad", "I"),
)
EVENT_STRUCT = struct.Struct("<" + "".join(code for _, code in EVENT_FIELDS))
assert EVENT_STRUCT.size == 64
_FIELD_NAMES = tuple(name for name, _ in EVENT_FIELDS)


class SC:
    """State-change kinds (the `is_statechange` byte)."""
    NONE = 0
    ENTER_COMBAT = 1
    EXIT_COMBAT = 2
    CHANGE_UP = 3
    CHANGE_DEAD = 4
    CHANGE_DOWN = 5
    SPAWN = 6
    DESPAWN = 7
    HEALTH_UPDATE = 8
    LOG_START = 9
    LOG_END = 10
    POV = 13
    BUILD = 15
    BUFF_INITIAL = 18
    POSITION = 19
    VELOCITY = 20
    FACING = 21
    TEAM_CHANGE = 22
    MAP_ID = 25
    STACK_ACTIVE = 27
    STACK_RESET = 28
    GUILD = 29
    BUFF_INFO = 30
    MARKER = 37
    EXTENSION = 40
    CONTENT_GUID = 46
    EXTENSION_COMBAT = 49
    STUN_BREAK = 56
    MISSILE_CREATE = 57
    MISSILE_LAUNCH = 58
    MISSILE_REMOVE = 59
    CAST_START = 67
    CAST_END = 68
    BUFF_APPLY = 69
    BUFF_EXTEND = 70
    BUFF_REMOVE_SINGLE = 71
    BUFF_REMOVE_ALL = 72
    WVW_TEAM = 74
    TICK_RATE = 84


def event_record(**fields):
    """One 64-byte event record; every field is a keyword, missing ones are 0."""
    unknown = set(fields) - set(_FIELD_NAMES)
    if unknown:
        raise TypeError(f"unknown event fields: {sorted(unknown)}")
    return EVENT_STRUCT.pack(*(fields.get(name, 0) for name in _FIELD_NAMES))


def name_buffer(character, account="", subgroup=None):
    """The 64-byte agent name buffer: character NUL account NUL subgroup NUL, padded with NULs."""
    raw = _text(character) + b"\0" + _text(account) + b"\0"
    if subgroup is not None:
        raw += _text(str(subgroup)) + b"\0"
    if len(raw) > 64:
        raise ValueError("name buffer longer than 64 bytes")
    return raw.ljust(64, b"\0")


def _text(s):
    return s if isinstance(s, bytes) else s.encode("utf-8")


def _fixed(raw, width):
    raw = _text(raw)
    if len(raw) > width:
        raise ValueError(f"field longer than {width} bytes")
    return raw.ljust(width, b"\0")


class Log:
    """An EVTC image under construction. Agents, skills and events are written in call order."""

    def __init__(self, build="20260430", revision=1, species_id=1):
        self.build = build
        self.revision = revision
        self.species_id = species_id
        self.agents = []
        self.skills = []
        self.events = []

    def agent(self, addr, profession, is_elite, name=b"", attributes=(0, 0, 0, 0, 0, 0)):
        """A raw agent record; `name` is the 64-byte buffer (shorter is padded with NULs)."""
        self.agents.append(struct.pack("<QII6H", addr, profession, is_elite, *attributes)
                           + _fixed(name, 64) + b"\0" * 4)
        return addr

    def player(self, addr, character="Player", account=":Player.1234", subgroup=1,
               profession=1, elite=0):
        return self.agent(addr, profession, elite, name_buffer(character, account, subgroup))

    def npc(self, addr, name="NPC", species=1):
        return self.agent(addr, species, NON_PLAYER, _text(name) + b"\0")

    def skill(self, skill_id, name):
        self.skills.append(struct.pack("<I", skill_id) + _fixed(name, 64))

    def event(self, **fields):
        self.events.append(event_record(**fields))

    def to_bytes(self):
        header = b"EVTC" + _fixed(self.build, 8) + struct.pack("<BHB", self.revision, self.species_id, 0)
        return b"".join([
            header,
            struct.pack("<I", len(self.agents)), *self.agents,
            struct.pack("<I", len(self.skills)), *self.skills,
            *self.events,
        ])


def raw_deflate(data, level=6):
    """A bare raw-deflate stream (no zlib header, no zip wrapper)."""
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def zevtc(raw, entry_name="log.evtc", method=8, extra=b""):
    """A one-entry zip archive holding `raw` (method 8: deflate, 0: stored, others written as stored)."""
    name = _text(entry_name)
    payload = raw_deflate(raw) if method == 8 else raw
    crc = zlib.crc32(raw) & 0xFFFFFFFF
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, crc,
                        len(payload), len(raw), len(name), len(extra)) + name + extra
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0, crc,
                          len(payload), len(raw), len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local) + len(payload), 0)
    return local + payload + central + end


def read_zip_entries(archive):
    """(name, data) of every entry, read through the central directory with the standard library."""
    import io
    import zipfile
    with zipfile.ZipFile(io.BytesIO(archive)) as z:
        return [(info.filename, z.read(info)) for info in z.infolist()]
