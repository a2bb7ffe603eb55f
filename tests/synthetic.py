"""Synthetic World-vs-World fights: deterministic EVTC images of any size that look like real ones.

    python3 tests/synthetic.py --events 2000000 --seed 1 --out fight.zevtc

As a module:

    raw = generate(events=5000, seed=3)          # the raw EVTC image (bytes)
    write("fight.zevtc", events=5000, seed=3)    # the same image in a one-entry .zevtc archive
    fight = build_fight(events=5000, seed=3)     # the roster and the numpy event table, for tests
                                                 # that compute expected numbers from the events

The fight: a squad (the recording player, a commander, subgroups in the name buffers, one player
who swaps character), allies of the squad's team outside the squad, players of two enemy teams (some
enemies arrive as several agents under one instance id or one account), their pets and clones
(non-player agents whose events name their owner through the master instance id; one instance id is
handed to a second agent later in the fight), guards, siege and bystanders; team changes, the map,
the team triple, content GUIDs for markers, commander tags and teams, markers, guilds, tick-rate
counters, positions and health updates (falling from full health before each down).

What happens in it, at rates close to a real WvW fight: strikes with crits, glances, flanks, moving
and against-downed flags and the 90 % / 50 % flags; blocks, evades, interrupts, invulnerable and
missed strikes; condition ticks, life leech and other power damage carried as buff damage; barrier
absorbing strikes and ticks; breakbar damage and crowd control; friendly fire; minion hits; downs
with killing blows, rallies, resurrects and deaths; casts with quickness and slow, saved and
cancelled aftercasts, instants, unfinished casts and casts begun before the log, dodges, resurrects
and stun breaks; buffs (about 35 % of all events, as in real WvW logs): boons that players give
themselves, their subgroup and the squad (Might and Stability several stacks at a time, duration
boons queueing), conditions on opponents, proc buffs refreshed by extensions (buffs that damage
modifiers read, as are the food and utility), boon extensions,
initial buffs at the log start, queued stacks becoming active, Regeneration stacks reset, and buff
information after the fight; buff removals of those stacks: boons stripped by enemies (and their
pets), boons used up by their holder, Stability stacks taken by crowd control, conditions
cleansed, stacks running out, movement-impairing stacks naming their applier, manual removals;
heals and barrier written by the healing extension (in both of its record forms, with copies
that are not primary); missiles created, launched (a few reflected at their owner) and removed
as hits or denied, with reused ids; and healing power in the agents' attributes.

Everything is drawn from one seeded generator, so the same arguments give the same bytes. The event
table is built as one numpy structured array with the 64-byte record layout of `builder.py`;
header, agents and skills are written with `builder.Log`.

Two encodings: `build` "20260430" (classic, the default) and "20260515" (`new_encoding`). Classic:
casts are ordinary records with `is_activation`, buff applications ordinary records with `buff` 1
(extensions with `is_offcycle` 1), buff removals ordinary records with `is_buff_remove`, buff
damage `result` 0 with life leech in `is_offcycle` 3 or 5 and the downed flag in the first `pad`
byte. New: casts are state changes 67 and 68, applications 69, extensions 70, removals 71 and 72,
buff damage `result` 14, 15, 17 (16, 18 for life leech) with the downed flag in `is_offcycle`.
Every buff stack has its own stack id in `pad`, and every later record about it names that id.
"""

import argparse
import sys
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from builder import EVENT_FIELDS, NON_PLAYER, SC, Log, event_record, name_buffer, zevtc

CLASSIC_BUILD = "20260430"
NEW_BUILD = "20260515"

_NUMPY_CODES = {"Q": "<u8", "i": "<i4", "I": "<u4", "H": "<u2", "B": "u1"}
EVENT_DTYPE = np.dtype([(name, _NUMPY_CODES[code]) for name, code in EVENT_FIELDS])
assert EVENT_DTYPE.itemsize == 64

# Squad side and the two enemy teams; the team ids go through the kind-74 triple (red, blue,
# green). The green id is not in the fixed colour table, so its colour comes from the triple only.
SQUAD, RED, BLUE = 0, 1, 2
TEAM_IDS = {SQUAD: 2801, RED: 2520, BLUE: 1989}
MAP_ID = 38  # Eternal Battlegrounds
GAME_BUILD = 191234

PROFESSIONS = {1: "Guardian", 2: "Warrior", 3: "Engineer", 4: "Ranger", 5: "Thief",
               6: "Elementalist", 7: "Mesmer", 8: "Necromancer", 9: "Revenant"}
# Elite codes per profession (0: core).
ELITES = {
    1: (0, 27, 62, 65, 81), 2: (0, 18, 61, 68, 74), 3: (0, 43, 57, 70, 75),
    4: (0, 5, 55, 72), 5: (0, 7, 58, 71), 6: (0, 48, 56, 67, 80),
    7: (0, 40, 59, 66, 73), 8: (0, 34, 60, 64, 76), 9: (0, 52, 63, 69),
}
ELITE_NAMES = {
    5: "Druid", 7: "Daredevil", 18: "Berserker", 27: "Dragonhunter", 34: "Reaper",
    40: "Chronomancer", 43: "Scrapper", 48: "Tempest", 52: "Herald", 55: "Soulbeast",
    56: "Weaver", 57: "Holosmith", 58: "Deadeye", 59: "Mirage", 60: "Scourge", 61: "Spellbreaker",
    62: "Firebrand", 63: "Renegade", 64: "Harbinger", 65: "Willbender", 66: "Virtuoso",
    67: "Catalyst", 68: "Bladesworn", 69: "Vindicator", 70: "Mechanist", 71: "Specter",
    72: "Untamed", 73: "Troubadour", 74: "Paragon", 75: "Amalgam", 76: "Ritualist",
    80: "Evoker", 81: "Luminary",
}

# Five damaging skills and one crowd-control skill per profession (ids and names are our own).
PROFESSION_SKILLS = {
    1: ("Radiant Verdict", "Sanctified Blade", "Hallowed Arc", "Judging Light", "Zealous Sweep", "Bulwark Slam"),
    2: ("Riven Cleave", "Iron Charge", "Sundering Arc", "Battle Roar Strike", "Skull Breaker", "Earth Shaker"),
    3: ("Scatter Shot", "Blast Charge", "Coil Cannon", "Rocket Volley", "Static Lance", "Shock Wave"),
    4: ("Piercing Volley", "Hunter's Shot", "Barbed Arrow", "Crossfire", "Maul Strike", "Point-Blank Kick"),
    5: ("Dagger Flurry", "Heartpiercer", "Shadow Lunge", "Cluster Bomb", "Backstab", "Headshot"),
    6: ("Flame Burst", "Lightning Whip", "Meteor Fall", "Frost Shards", "Dragon's Breath", "Static Field"),
    7: ("Mind Blade", "Illusory Wave", "Phantasmal Edge", "Mirror Slash", "Chaos Bolt", "Diversion"),
    8: ("Grasping Dead", "Life Blast", "Necrotic Grasp", "Dark Pact", "Soul Spiral", "Fear Wave"),
    9: ("Phase Smash", "Surge of Mists", "Unrelenting Strike", "Chilling Isolation", "Jade Sphere", "Temporal Rift"),
}
CONDITIONS = {  # id: (name, share of condition ticks)
    736: ("Bleeding", 0.34), 737: ("Burning", 0.28), 19426: ("Torment", 0.16),
    723: ("Poisoned", 0.12), 861: ("Confusion", 0.10),
}
OTHER_CONDITIONS = {720: "Blinded", 721: "Crippled", 722: "Chilled", 727: "Immobile", 738: "Vulnerability",
                    742: "Weakness", 791: "Fear", 26766: "Slow", 27705: "Taunt"}
BOONS = {740: "Might", 725: "Fury", 718: "Regeneration", 726: "Vigor", 719: "Swiftness",
         717: "Protection", 743: "Aegis", 873: "Resolution", 1122: "Stability", 1187: "Quickness",
         26980: "Resistance", 30328: "Alacrity"}
DODGE, RESURRECT = 23275, 1066
HEAL_SKILLS = {61400: "Mending Light", 61401: "Restoring Wave", 61402: "Aegis Ward"}  # last: barrier
# The healing extension marks its records with this signature (presence record: low half of
# src_agent, heal records: pad).
HEALING_SIGNATURE = 0x9C9B3C99
LIFE_LEECH_SKILL = 61300
OTHER_POWER_SKILL = 61310  # power damage that arrives as buff damage (a retaliation-like proc)
SIGIL_SKILL = 9292  # a proc that cannot crit
# Nominal cast time per skill slot (five damaging skills, then the crowd-control skill); 0 is an
# instant, which logs carry as a start without an end.
CAST_MS = (0, 480, 750, 1000, 1500, 2500)
MOVEMENT_IMPAIRING = (721, 722, 727)  # Crippled, Chilled, Immobile
# Cast speeds (the ratio of nominal to actual cast time) and how often each is seen: normal,
# quickness, part of a cast under quickness, slow, slow stacked with other slowing effects.
_SPEEDS = np.array([1.0, 1.5, 1.25, 0.7, 0.4])
_SPEED_P = np.array([0.55, 0.37, 0.03, 0.04, 0.01])
MINION_KINDS = {  # owner profession: (minion name, species id, skill id, skill name)
    4: ("Juvenile Jaguar", 5810, 61000, "Feral Pounce"),
    7: ("Clone", 8108, 61010, "Clone Slash"),
    3: ("Rifle Turret", 5930, 61020, "Turret Shot"),
    8: ("Bone Fiend", 6200, 61030, "Bone Spur"),
}
GUARD = ("Tower Guard", 6744, 61100, "Guard Halberd")
SIEGE = ("Arrow Cart", 0xFFFF0000 | 13250, 61200, "Barbed Volley")
BYSTANDERS = (("Supply Dolyak", 6350), ("Moa", 7088))

# Squad markers and commander tags: the game's content GUIDs; the marker ids are our own.
MARKER_GUIDS = {
    "arrow": "c3a56f1e045e3848b07cbac5bbdd2c32", "circle": "73c880ae431c9f4d8a5972acf7066f4e",
    "heart": "185008e2437b184d8fdad647dd972d9f", "square": "6e5997457b3f6a45b984c613806fa72a",
    "star": "5140125657c6084d94226c8ec0216649", "swirl": "ebbe113ae2e53f4e96f3e92fb1353ece",
    "triangle": "46ebc4397f8a3740b900333b591f6183", "x": "8bdcf5c47f8a8340a251f102af3b5905",
}
COMMANDER_GUIDS = {
    "blue-commander": "ae714fc5e4ea464c8961cd78e86f9291",
    "red-catmander": "ca76ab023593b0448f692fe29df03d17",
    "red-commander": "4242f370667ce54eb3bf22be8d06f986",
}
MARKER_IDS = {name: 341 + i for i, name in enumerate(MARKER_GUIDS)}
COMMANDER_IDS = {"blue-commander": 1391, "red-catmander": 1401, "red-commander": 1389}
CUSTOM_MARKER_ID = 2265   # has a GUID that is in neither table
UNLISTED_MARKER_ID = 9999  # has no GUID entry at all

_SYLLABLES = ("ka", "ri", "an", "vel", "dor", "myr", "tha", "lis", "bren", "wyn", "tor", "ek",
              "sa", "lo", "fen", "ra", "zu", "mi", "ael", "gor", "shi", "na", "quo", "jin")
_UNICODE_NAMES = ("Ælfwyn Störm", "风之歌者", "Ñandú Réal")


@dataclass
class Agent:
    index: int
    addr: int
    role: str        # squad, ally, enemy, minion, guard, siege, bystander
    side: int        # SQUAD, RED, BLUE, or -1 for agents on no side
    profession: int
    elite: int       # NON_PLAYER for non-players
    character: str
    account: str = ""
    subgroup: object = None
    master: object = None    # index of the owning agent (minions)
    instance_id: int = 0
    start: int = 0           # ms after the fight start when the agent appears
    end: int = 0             # ms after the fight start when it leaves
    scale: float = 1.0       # damage scale of its strikes
    skills: tuple = ()       # five damaging skills and one crowd-control skill
    team_from: int = 0       # ms after the fight start of its team-change event
    healing_power: int = 0   # the third value of the agent record's attribute block

    @property
    def is_player(self):
        return self.elite != NON_PLAYER

    @property
    def fights(self):
        return self.role in ("squad", "ally", "enemy", "minion", "guard", "siege")


@dataclass
class Fight:
    build: str
    seed: int
    t0: int
    duration_ms: int
    agents: list = field(default_factory=list)
    skills: dict = field(default_factory=dict)
    pov: int = 0             # index of the recording player
    commander: int = 0
    events: np.ndarray = None
    # Every buff stack the fight applied (initial buffs included), for the removals that take
    # stacks away again and for tests: fields of BUFF_TABLE_DTYPE, times relative to the start.
    buff_table: np.ndarray = None

    @property
    def new_encoding(self):
        return len(self.build) == 8 and self.build.isdigit() and self.build >= "20260501"

    def to_bytes(self):
        log = Log(build=self.build, revision=1, species_id=1)
        for a in self.agents:
            # Attributes: toughness, concentration, healing power, hitbox width, condition
            # damage, hitbox height; only healing power is read (it orders Regeneration stacks).
            if a.is_player:
                log.agent(a.addr, a.profession, a.elite, name_buffer(a.character, a.account, a.subgroup),
                          attributes=(0, 0, a.healing_power, 40 if a.profession in (2, 9) else 24, 0, 0))
            else:
                log.agent(a.addr, a.profession, NON_PLAYER, a.character.encode() + b"\0",
                          attributes=(0, 0, 0, 30, 0, 0))
        for skill_id in sorted(self.skills):
            log.skill(skill_id, self.skills[skill_id])
        return log.to_bytes() + self.events.tobytes()


def _records(rows):
    """Structured array from a list of field dicts (for the few hundred one-off events)."""
    if not rows:
        return np.zeros(0, EVENT_DTYPE)
    return np.frombuffer(b"".join(event_record(**r) for r in rows), EVENT_DTYPE).copy()


def _guid_halves(hex_text):
    raw = bytes.fromhex(hex_text)
    return int.from_bytes(raw[:8], "little"), int.from_bytes(raw[8:], "little")


# ---------------------------------------------------------------------------------------------
# Roster


def _name(rng, used):
    while True:
        parts = rng.choice(_SYLLABLES, size=int(rng.integers(2, 4)))
        text = "".join(parts).capitalize()
        if len(text) > 3 and text not in used:
            used.add(text)
            return text


def _build_roster(fight, rng, squad_size):
    dur = fight.duration_ms
    agents = fight.agents
    used = set()
    addrs = iter(int(a) for a in rng.choice(np.arange(0x2000, 0x40000), size=4096, replace=False))
    instance_ids = iter(int(i) for i in rng.choice(np.arange(600, 9000), size=4096, replace=False))

    def add(role, side, profession, elite, character, **kw):
        kw.setdefault("end", dur)
        a = Agent(len(agents), next(addrs), role, side, profession, elite, character, **kw)
        a.instance_id = kw.get("instance_id") or next(instance_ids)
        agents.append(a)
        return a

    def player_skills(prof):
        base = 60000 + prof * 100
        return tuple(base + k for k in range(6))

    def pick_profession():
        prof = int(rng.integers(1, 10))
        return prof, int(rng.choice(ELITES[prof]))

    # The squad: the recording player first, subgroups of five.
    for i in range(squad_size):
        prof, elite = pick_profession()
        if i == 2:
            name = _UNICODE_NAMES[int(rng.integers(len(_UNICODE_NAMES)))]
        else:
            name = _name(rng, used)
        account = f":{name.split()[0]}.{int(rng.integers(1000, 10000))}"
        add("squad", SQUAD, prof, elite, name, account=account, subgroup=1 + i // 5,
            skills=player_skills(prof))
    fight.pov, fight.commander = 0, 1
    # One squad member swaps character mid-fight: a second agent of the same account.
    swapper = agents[3]
    swap_at = int(dur * 0.55)
    swapper.end = swap_at
    prof, elite = pick_profession()
    add("squad", SQUAD, prof, elite, _name(rng, used), account=swapper.account,
        subgroup=swapper.subgroup, skills=player_skills(prof), start=swap_at + 4000, team_from=swap_at + 4000)

    # Allies of the squad's team outside the squad: no account, no subgroup.
    for _ in range(max(2, squad_size // 5)):
        prof, elite = pick_profession()
        add("ally", SQUAD, prof, elite, _name(rng, used), skills=player_skills(prof))

    # Enemies: their names show only the specialisation, no account.
    for side, count in ((RED, int(squad_size * 0.8)), (BLUE, int(squad_size * 0.5))):
        for _ in range(max(3, count)):
            prof, elite = pick_profession()
            add("enemy", side, prof, elite, ELITE_NAMES.get(elite, PROFESSIONS[prof]), skills=player_skills(prof))
    reds = [a for a in agents if a.role == "enemy" and a.side == RED]
    # An enemy that reappears as a new agent under its old instance id (one actor, two addresses).
    first = reds[1]
    first.end = int(dur * 0.4)
    add("enemy", RED, first.profession, first.elite, first.character, skills=first.skills,
        instance_id=first.instance_id, start=first.end + 2000, team_from=first.end + 2000)
    # An enemy whose account shows, seen as two characters with their own instance ids.
    foe_account = f":{_name(rng, used)}.{int(rng.integers(1000, 10000))}"
    for start, end in ((0, int(dur * 0.5)), (int(dur * 0.5) + 3000, dur)):
        prof, elite = pick_profession()
        add("enemy", BLUE, prof, elite, _name(rng, used), account=foe_account,
            skills=player_skills(prof), start=start, end=end, team_from=start)

    # Minions of players whose professions have them.
    owners = [a for a in agents if a.role in ("squad", "ally", "enemy") and a.profession in MINION_KINDS]
    for owner in owners:
        name, species, skill, _ = MINION_KINDS[owner.profession]
        add("minion", owner.side, species, NON_PLAYER, name, master=owner.index, skills=(skill,) * 6,
            scale=0.4, start=owner.start, end=owner.end, team_from=owner.start)
    # A squad minion leaves mid-fight and its instance id goes to an enemy's minion later on.
    squad_minions = [a for a in agents if a.role == "minion" and a.side == SQUAD and a.end == dur]
    enemy_owners = [a for a in agents if a.role == "enemy" and a.start == 0 and a.end == dur]
    if squad_minions and enemy_owners:
        gone = squad_minions[0]
        gone.end = int(dur * 0.45)
        owner = enemy_owners[-1]
        add("minion", owner.side, 5810, NON_PLAYER, "Juvenile Wolf", master=owner.index,
            skills=(61040,) * 6, scale=0.4, instance_id=gone.instance_id,
            start=gone.end + 3000, team_from=gone.end + 3000)

    # Guards and siege of the red team; guards join their team a little after the start.
    for _ in range(max(2, squad_size // 12)):
        add("guard", RED, GUARD[1], NON_PLAYER, GUARD[0], skills=(GUARD[2],) * 6, scale=0.7,
            team_from=int(rng.integers(500, 3000)))
    add("siege", RED, SIEGE[1], NON_PLAYER, SIEGE[0], skills=(SIEGE[2],) * 6, scale=1.2,
        start=int(dur * 0.1), team_from=int(dur * 0.1))
    # Bystanders: a dolyak of the squad's team and a critter of nobody's; neither ever fights.
    add("bystander", SQUAD, BYSTANDERS[0][1], NON_PLAYER, BYSTANDERS[0][0])
    add("bystander", -1, BYSTANDERS[1][1], NON_PLAYER, BYSTANDERS[1][0])

    # Healing power: most players run none, healers a lot (it orders Regeneration stacks).
    for a in agents:
        if a.is_player:
            r = rng.random()
            a.healing_power = (0 if r < 0.6 else int(rng.integers(200, 800)) if r < 0.85
                               else int(rng.integers(900, 1600)))

    fight.skills.update({sid: name for sid, (name, _) in CONDITIONS.items()})
    fight.skills.update(OTHER_CONDITIONS)
    fight.skills.update(BOONS)
    fight.skills.update(HEAL_SKILLS)
    fight.skills.update(PROC_BUFFS)
    fight.skills.update(LASTING_BUFFS)
    fight.skills.update({DODGE: "Dodge", RESURRECT: "Resurrect", LIFE_LEECH_SKILL: "Siphoned Vigor",
                         OTHER_POWER_SKILL: "Retributive Spark", SIGIL_SKILL: "Sigil Discharge",
                         61040: "Wolf Bite"})
    for prof, names in PROFESSION_SKILLS.items():
        for k, name in enumerate(names):
            fight.skills[60000 + prof * 100 + k] = name
    for _, _, sid, sname in (*MINION_KINDS.values(), GUARD, SIEGE):
        fight.skills[sid] = sname


def _status(fight):
    """Per agent and 100 ms bucket: 0 present and up, 1 downed, 2 absent or dead."""
    buckets = fight.duration_ms // 100 + 1
    status = np.full((len(fight.agents), buckets), 2, np.uint8)
    for a in fight.agents:
        status[a.index, a.start // 100:a.end // 100] = 0
    return status


# ---------------------------------------------------------------------------------------------
# Event layers. Each returns a structured array with times relative to the fight start.


def _setup_events(fight, rng):
    agents, rows = fight.agents, []
    pov = agents[fight.pov]
    rows.append(dict(src_agent=pov.addr, src_instance_id=pov.instance_id, is_statechange=SC.POV))
    unix = 1777000000 + int(rng.integers(0, 3_000_000))
    rows.append(dict(value=unix, buff_damage=unix, src_agent=0x637261, is_statechange=SC.LOG_START))
    rows.append(dict(src_agent=GAME_BUILD, is_statechange=SC.BUILD))
    rows.append(dict(src_agent=HEALING_SIGNATURE | (2 << 32), is_statechange=SC.EXTENSION))
    rows.append(dict(src_agent=MAP_ID, is_statechange=SC.MAP_ID))
    rows.append(dict(dst_agent=TEAM_IDS[RED] << 32, value=TEAM_IDS[BLUE], buff_damage=TEAM_IDS[SQUAD],
                     is_statechange=SC.WVW_TEAM))
    # Content GUIDs: markers and commander tags (content kind 1), teams (kind 4).
    for name, guid in MARKER_GUIDS.items():
        src, dst = _guid_halves(guid)
        rows.append(dict(src_agent=src, dst_agent=dst, overstack_value=1, skill_id=MARKER_IDS[name],
                         is_statechange=SC.CONTENT_GUID))
    for name, guid in COMMANDER_GUIDS.items():
        src, dst = _guid_halves(guid)
        rows.append(dict(src_agent=src, dst_agent=dst, overstack_value=1, skill_id=COMMANDER_IDS[name],
                         is_statechange=SC.CONTENT_GUID))
    src, dst = _guid_halves(rng.bytes(16).hex())
    rows.append(dict(src_agent=src, dst_agent=dst, overstack_value=1, skill_id=CUSTOM_MARKER_ID,
                     is_statechange=SC.CONTENT_GUID))
    for side in (SQUAD, RED, BLUE):
        src, dst = _guid_halves(rng.bytes(16).hex())
        rows.append(dict(src_agent=src, dst_agent=dst, overstack_value=4, skill_id=TEAM_IDS[side],
                         is_statechange=SC.CONTENT_GUID))
    # Guilds: the squad comes from three guilds, the allies from a fourth.
    guilds = [rng.bytes(16) for _ in range(4)]
    for a in agents:
        if a.role in ("squad", "ally"):
            g = guilds[3] if a.role == "ally" else guilds[int(rng.integers(0, 3))]
            rows.append(dict(time=a.start, src_agent=a.addr, src_instance_id=a.instance_id,
                             dst_agent=int.from_bytes(g[:8], "little"),
                             value=int.from_bytes(g[8:12], "little", signed=True),
                             buff_damage=int.from_bytes(g[12:], "little", signed=True),
                             is_statechange=SC.GUILD))
    for a in agents:
        if a.role == "squad":
            rows.append(dict(time=a.start, src_agent=a.addr, dst_agent=a.subgroup,
                             src_instance_id=a.instance_id, is_statechange=SC.ENTER_COMBAT))
    for a in agents:
        if a.side >= 0:
            rows.append(dict(time=a.team_from, src_agent=a.addr, src_instance_id=a.instance_id,
                             value=TEAM_IDS[a.side], is_statechange=SC.TEAM_CHANGE))
        if a.role == "guard":  # guards were neutral before they took up their posts
            rows.append(dict(time=0, src_agent=a.addr, src_instance_id=a.instance_id,
                             value=0, is_statechange=SC.TEAM_CHANGE))
        if a.start > 0:
            rows.append(dict(time=a.start, src_agent=a.addr, src_instance_id=a.instance_id,
                             is_statechange=SC.SPAWN))
        if a.end < fight.duration_ms:
            rows.append(dict(time=a.end, src_agent=a.addr, src_instance_id=a.instance_id,
                             is_statechange=SC.DESPAWN))
    for a in agents:
        if a.role == "squad" and a.end == fight.duration_ms:
            rows.append(dict(time=fight.duration_ms, src_agent=a.addr, src_instance_id=a.instance_id,
                             is_statechange=SC.EXIT_COMBAT))
    rows.append(dict(time=fight.duration_ms, value=unix + fight.duration_ms // 1000,
                     buff_damage=unix + fight.duration_ms // 1000, src_agent=0x637261,
                     is_statechange=SC.LOG_END))
    return _records(rows)


def _marker_events(fight, rng):
    agents, dur, rows = fight.agents, fight.duration_ms, []
    cmd = agents[fight.commander]
    # The commander tags up at the start and swaps to a catmander tag later.
    rows.append(dict(time=0, src_agent=cmd.addr, src_instance_id=cmd.instance_id,
                     value=COMMANDER_IDS["blue-commander"], buff=1, is_statechange=SC.MARKER))
    rows.append(dict(time=int(dur * 0.6), src_agent=cmd.addr, src_instance_id=cmd.instance_id,
                     value=COMMANDER_IDS["red-catmander"], buff=1, is_statechange=SC.MARKER))
    red_lead = next(a for a in agents if a.role == "enemy" and a.side == RED and a.end == dur)
    rows.append(dict(time=0, src_agent=red_lead.addr, src_instance_id=red_lead.instance_id,
                     value=COMMANDER_IDS["red-commander"], buff=1, is_statechange=SC.MARKER))
    # Squad markers on enemies and on squad members, cleared a while later; the last ones stay.
    targets = [a for a in agents if a.role in ("enemy", "squad") and a.start == 0 and a.end == dur]
    count = max(4, dur // 15000)
    names = list(MARKER_IDS)
    times = np.sort(rng.integers(1000, max(2000, dur - 1000), size=count))
    for k, t in enumerate(times):
        target = targets[int(rng.integers(len(targets)))]
        if k == 1:
            marker = UNLISTED_MARKER_ID
        elif k == 2:
            marker = CUSTOM_MARKER_ID
        else:
            marker = MARKER_IDS[names[int(rng.integers(len(names)))]]
        rows.append(dict(time=int(t), src_agent=target.addr, src_instance_id=target.instance_id,
                         value=marker, is_statechange=SC.MARKER))
        if k < count - 3 and t + 8000 < dur:
            rows.append(dict(time=int(t) + 8000, src_agent=target.addr, src_instance_id=target.instance_id,
                             value=0, is_statechange=SC.MARKER))
    return _records(rows)


def _tick_rate_events(fight, rng):
    times = np.arange(0, fight.duration_ms + 1, 1000, dtype=np.uint64)
    steps = rng.choice(np.array([24, 25, 25, 25, 25, 26]), size=len(times))
    steps[rng.random(len(times)) < 0.01] = 0  # a stalled server second
    steps[0] = 0
    ev = np.zeros(len(times), EVENT_DTYPE)
    ev["time"] = times
    ev["src_agent"] = int(rng.integers(1_000_000, 5_000_000)) + np.cumsum(steps)
    ev["is_statechange"] = SC.TICK_RATE
    return ev


def _periodic(fight, rng, status, interval, present):
    """(agent index, time) pairs every `interval` ms per agent, staggered, where `present(status)`."""
    idx, times = [], []
    for a in fight.agents:
        if a.role == "bystander" and a.side < 0:
            continue
        t = np.arange(a.start + int(rng.integers(0, interval)), a.end, interval)
        idx.append(np.full(len(t), a.index))
        times.append(t)
    idx, times = np.concatenate(idx), np.concatenate(times)
    keep = present(status[idx, times // 100])
    return idx[keep], times[keep]


def _position_events(fight, rng, status, interval):
    idx, times = _periodic(fight, rng, status, interval, lambda s: s != 2)
    n = len(idx)
    sides = np.array([max(a.side, 0) for a in fight.agents])[idx]
    # Each side's blob drifts across the map; agents keep a place in it.
    phase = np.array([0.0, 2.1, 4.2])[sides]
    centre = np.array([[0, 0], [2500, 1500], [-2000, 2500]], np.float64)[sides]
    spread = rng.normal(0, 600, size=(len(fight.agents), 2))[idx]
    angle = times / 240_000.0 * 2 * np.pi + phase
    x = centre[:, 0] + 3000 * np.cos(angle) + spread[:, 0] + rng.normal(0, 60, n)
    y = centre[:, 1] + 3000 * np.sin(angle) + spread[:, 1] + rng.normal(0, 60, n)
    z = -1200 + rng.normal(0, 40, n)
    ev = np.zeros(n, EVENT_DTYPE)
    ev["time"] = times
    ev["src_agent"] = _addr_array(fight)[idx]
    ev["src_instance_id"] = _inst_array(fight)[idx]
    ev["dst_agent"] = _packed_xy(x, y)
    ev["value"] = z.astype(np.float32).view(np.int32)
    ev["is_statechange"] = SC.POSITION
    # Every other sample also states the velocity along the blob's circle (a fifth of them
    # standing still) and the facing that goes with it.
    moving = ev[::2].copy()
    speed = np.where(rng.random(len(moving)) < 0.2, 0.0, 3000 * 2 * np.pi / 240.0)
    vx, vy = -np.sin(angle[::2]) * speed + 0.0, np.cos(angle[::2]) * speed + 0.0  # still: +0.0, not -0.0
    velocity = moving.copy()
    velocity["dst_agent"] = _packed_xy(vx, vy)
    velocity["value"] = np.zeros(len(moving), np.float32).view(np.int32)
    velocity["is_statechange"] = SC.VELOCITY
    facing = moving.copy()
    facing["dst_agent"] = _packed_xy(-np.sin(angle[::2]), np.cos(angle[::2]))
    facing["value"] = np.zeros(len(moving), np.float32).view(np.int32)
    facing["is_statechange"] = SC.FACING
    return np.concatenate((ev, velocity, facing))


def _packed_xy(x, y):
    """Two 32-bit floats in one agent field, x in the low half."""
    xb = np.asarray(x).astype(np.float32).view(np.uint32).astype(np.uint64)
    yb = np.asarray(y).astype(np.float32).view(np.uint32).astype(np.uint64)
    return xb | (yb << np.uint64(32))


def _health_events(fight, rng, status, interval):
    idx, times = _periodic(fight, rng, status, interval, lambda s: s == 0)
    n = len(idx)
    health = np.where(rng.random(n) < 0.4, 10000, rng.integers(1500, 10001, n))
    ev = np.zeros(n, EVENT_DTYPE)
    ev["time"] = times
    ev["src_agent"] = _addr_array(fight)[idx]
    ev["src_instance_id"] = _inst_array(fight)[idx]
    ev["dst_agent"] = health
    ev["is_statechange"] = SC.HEALTH_UPDATE
    return ev


def _addr_array(fight):
    return np.array([a.addr for a in fight.agents], np.uint64)


def _inst_array(fight):
    return np.array([a.instance_id for a in fight.agents], np.uint16)


def _master_inst_array(fight):
    return np.array([fight.agents[a.master].instance_id if a.master is not None else 0
                     for a in fight.agents], np.uint16)


def _hit_row(fight, src, dst, t, result, against_downed=False):
    a, b = fight.agents[src], fight.agents[dst]
    ma = fight.agents[a.master].instance_id if a.master is not None else 0
    mb = fight.agents[b.master].instance_id if b.master is not None else 0
    return dict(time=t, src_agent=a.addr, dst_agent=b.addr, skill_id=a.skills[0],
                src_instance_id=a.instance_id, dst_instance_id=b.instance_id,
                src_master_instance_id=ma, dst_master_instance_id=mb, iff=1, result=result,
                is_offcycle=1 if against_downed else 0)


def _cast_rows(fight, caster, skill, start, end, end_kind, target=None):
    """One cast of normal speed as a start and an end record, in the fight's encoding."""
    a = fight.agents[caster]
    new = fight.new_encoding
    length = end - start
    common = dict(src_agent=a.addr, src_instance_id=a.instance_id, skill_id=skill, iff=2)
    dst = fight.agents[target].addr if target is not None else 0
    return [dict(time=start, dst_agent=dst, value=length, buff_damage=length, is_activation=1, result=1,
                 is_statechange=SC.CAST_START if new else 0, **common),
            dict(time=end, value=length, buff_damage=length, is_activation=end_kind, result=5 if end_kind == 5 else 22,
                 is_statechange=SC.CAST_END if new else 0, **common)]


def _health_lead_in(fight, rng, status, victim, t):
    """Health updates of a victim before its down: full health a few seconds earlier, then falling."""
    v = fight.agents[victim]
    full = t - int(rng.integers(3000, 14000))
    if full < v.start or full < 0 or status[victim, full // 100] != 0:
        return []
    rows = [dict(time=full, src_agent=v.addr, src_instance_id=v.instance_id, dst_agent=10000,
                 is_statechange=SC.HEALTH_UPDATE)]
    for k, pct in ((1, 6000), (2, 2500)):
        at = full + (t - full) * k // 3
        if status[victim, at // 100] == 0:
            rows.append(dict(time=at, src_agent=v.addr, src_instance_id=v.instance_id,
                             dst_agent=pct + int(rng.integers(0, 800)), is_statechange=SC.HEALTH_UPDATE))
    return rows


def _down_events(fight, rng, status, squad_size):
    """Downs with their killing blows, rallies, resurrects and deaths, each down preceded by health
    updates that fall from full; marks the status matrix as it goes."""
    agents, dur, rows = fight.agents, fight.duration_ms, []
    fighters = np.array([a.index for a in agents if a.fights and a.role != "siege"])
    side = np.array([a.side for a in agents])
    players = np.array([a.index for a in agents if a.role in ("squad", "ally", "enemy")])
    guards = np.array([a.index for a in agents if a.role == "guard"])
    count = max(6, dur * squad_size // 100_000)
    times = np.sort(rng.integers(3000, max(4000, dur - 15000), size=count))

    def helper(victim, at):
        """A player of the victim's side who is up at `at`, or None."""
        mates = players[(side[players] == side[victim]) & (players != victim) & (status[players, at // 100] == 0)]
        return int(rng.choice(mates)) if len(mates) else None

    for t in times.tolist():
        b = t // 100
        down_len = int(rng.integers(2000, 10000))
        killed = rng.random() < 0.75
        if len(guards) and rng.random() < 0.05:
            cands = guards[status[guards, b] == 0]
            if not len(cands):
                continue
            victim = int(rng.choice(cands))
            opp = fighters[(side[fighters] != side[victim]) & (status[fighters, b] == 0)]
            if not len(opp):
                continue
            killer = int(rng.choice(opp))
            rows.append(_hit_row(fight, killer, victim, t, 8))
            rows.append(dict(time=t, src_agent=agents[victim].addr, src_instance_id=agents[victim].instance_id,
                             is_statechange=SC.CHANGE_DEAD))
            status[victim, b:] = 2
            continue
        want_squad = rng.random() < 0.3
        pool = players[(side[players] == SQUAD) == want_squad]
        end_b = min(status.shape[1], b + down_len // 100 + 1)
        cands = pool[(status[pool, b:end_b] == 0).all(axis=1)]
        if not len(cands):
            continue
        victim = int(rng.choice(cands))
        opp = fighters[(side[fighters] != side[victim]) & (status[fighters, b] == 0)]
        if not len(opp):
            continue
        v = agents[victim]
        rows += _health_lead_in(fight, rng, status, victim, t)
        rows.append(_hit_row(fight, int(rng.choice(opp)), victim, t, 9))
        rows.append(dict(time=t, src_agent=v.addr, src_instance_id=v.instance_id, is_statechange=SC.CHANGE_DOWN))
        t_end = t + down_len
        status[victim, b:t_end // 100] = 1
        if killed:
            opp = fighters[(side[fighters] != side[victim]) & (status[fighters, t_end // 100] == 0)]
            if len(opp):
                rows.append(_hit_row(fight, int(rng.choice(opp)), victim, t_end, 8, against_downed=True))
            rows.append(dict(time=t_end, src_agent=v.addr, src_instance_id=v.instance_id,
                             is_statechange=SC.CHANGE_DEAD))
            # Dead until a resurrect or the run back from the waypoint.
            back = t_end + int(rng.integers(10_000, 60_000))
            status[victim, t_end // 100:min(back, v.end) // 100] = 2
            if back < v.end:
                rows.append(dict(time=back, src_agent=v.addr, src_instance_id=v.instance_id,
                                 dst_agent=10000, is_statechange=SC.HEALTH_UPDATE))
                start = back - int(rng.integers(2500, 6000))
                mate = helper(victim, start) if rng.random() < 0.4 else None
                if mate is not None:
                    rows += _cast_rows(fight, mate, RESURRECT, start, back, 5, target=victim)
        else:
            rows.append(dict(time=t_end, src_agent=v.addr, src_instance_id=v.instance_id,
                             is_statechange=SC.CHANGE_UP))
            # Most rallies are an ally's resurrect; some are cancelled (kind 4) a moment early.
            start = t + int(rng.integers(300, 1500))
            mate = helper(victim, start) if rng.random() < 0.7 and start < t_end - 300 else None
            if mate is not None:
                cancelled = rng.random() < 0.1
                rows += _cast_rows(fight, mate, RESURRECT, start, t_end - 150 if cancelled else t_end,
                                   4 if cancelled else 5, target=victim)
    return _records(rows)


# Strike outcomes: normal, critical, glancing, blocked, evaded, interrupted, invulnerable, missed,
# and invulnerable again (13, the second code the game uses for it).
_RESULTS = np.array([0, 1, 2, 3, 4, 5, 6, 7, 13], np.uint8)
_RESULT_P = np.array([0.30, 0.55, 0.03, 0.04, 0.03, 0.005, 0.035, 0.005, 0.005])
# Kinds of hostile events: strike, condition tick, life leech, other power damage carried as buff
# damage (the last two from players only), crowd control, breakbar damage.
_KIND_P = np.array([0.577, 0.36, 0.02, 0.02, 0.015, 0.008])


def _combat_events(fight, rng, status, count):
    """Exactly `count` hits between agents that are present, drawn from the squad fight."""
    chunks, have = [], 0
    while have < count:
        chunk = _combat_draw(fight, rng, status, int((count - have) * 1.2) + 64)
        chunks.append(chunk)
        have += len(chunk)
    ev = np.concatenate(chunks)[:count]
    return ev


def _combat_draw(fight, rng, status, n):
    agents, dur = fight.agents, fight.duration_ms
    new = fight.new_encoding
    side = np.array([a.side for a in agents])
    fighters = np.array([a.index for a in agents if a.fights])
    weight = {"squad": 1.0, "ally": 0.6, "enemy": 0.9, "minion": 0.45, "guard": 0.3, "siege": 0.6}
    w = np.array([weight[agents[i].role] for i in fighters])
    src = rng.choice(fighters, size=n, p=w / w.sum())
    dst = np.zeros(n, np.int64)
    # Who each side hits: mostly the squad's fight, a little of the two enemy teams fighting each other.
    prefer = {SQUAD: {RED: 0.7, BLUE: 0.3}, RED: {SQUAD: 0.85, BLUE: 0.15}, BLUE: {SQUAD: 0.85, RED: 0.15}}
    target_w = {"squad": 1.0, "ally": 1.0, "enemy": 1.0, "minion": 0.3, "guard": 0.2, "siege": 0.1}
    for s, shares in prefer.items():
        mask = side[src] == s
        pool = np.array([i for i in fighters if side[i] != s])
        pw = np.array([target_w[agents[i].role] * shares[side[i]] for i in pool])
        dst[mask] = rng.choice(pool, size=int(mask.sum()), p=pw / pw.sum())
    # Now and then friendly fire (iff 0): a hit on an agent of the own side, half of them on itself
    # (confusion-like self damage).
    friendly = rng.random(n) < 0.004
    for s in prefer:
        mask = friendly & (side[src] == s)
        pool = np.array([i for i in fighters if side[i] == s])
        dst[mask] = rng.choice(pool, size=int(mask.sum()))
    own = friendly & (rng.random(n) < 0.5)
    dst[own] = src[own]
    t = rng.integers(0, dur + 1, size=n)
    b = t // 100
    s_src, s_dst = status[src, b], status[dst, b]
    keep = (s_src == 0) & (s_dst != 2)
    src, dst, t, friendly = src[keep], dst[keep], t[keep], friendly[keep]
    downed = s_dst[keep] == 1
    n = len(src)

    skills = np.array([a.skills if a.skills else (0,) * 6 for a in agents], np.uint32)
    scale = np.array([a.scale for a in agents])[src]
    from_player = np.array([a.role in ("squad", "ally", "enemy") for a in agents])[src]

    kind = rng.choice(len(_KIND_P), size=n, p=_KIND_P)
    kind[((kind == 2) | (kind == 3)) & ~from_player] = 0
    strike, cond, leech, other = kind == 0, kind == 1, kind == 2, kind == 3
    cc, breakbar = kind == 4, kind == 5
    buff_damage = cond | leech | other

    column = rng.integers(0, 5, n)
    column[cc | breakbar] = 5
    skill = skills[src, column]
    skill[strike & from_player & (rng.random(n) < 0.03)] = SIGIL_SKILL
    cond_ids = np.array(list(CONDITIONS), np.uint32)
    cond_p = np.array([p for _, p in CONDITIONS.values()])
    skill[cond] = rng.choice(cond_ids, size=int(cond.sum()), p=cond_p / cond_p.sum())
    skill[leech] = LIFE_LEECH_SKILL
    skill[other] = OTHER_POWER_SKILL

    # Strikes: outcome, amount, barrier.
    result = np.where(strike, rng.choice(_RESULTS, size=n, p=_RESULT_P), 0).astype(np.uint8)
    hit = strike & ((result <= 2) | friendly)
    result[friendly & strike] = 0
    amount = rng.lognormal(np.log(900), 0.95, n) * scale
    amount *= np.where(result == 1, 1.5, np.where(result == 2, 0.5, 1.0))
    amount = np.where(hit, amount.astype(np.int64) + 1, 0)
    shielded = hit & (rng.random(n) < 0.06)
    absorbed = np.where(shielded, (amount * rng.random(n)).astype(np.int64), 0)
    whole = shielded & (rng.random(n) < 0.15)  # now and then barrier takes all of it
    absorbed[whole] = amount[whole]
    value = amount - absorbed
    value[cc] = rng.integers(750, 3000, int(cc.sum()))  # crowd-control duration
    result[cc] = 12
    value[breakbar] = rng.integers(50, 1500, int(breakbar.sum()))  # breakbar damage
    result[breakbar] = 10

    # Buff damage: condition ticks, life leech and other power damage; a few condition ticks meet
    # an invulnerable target, a few are partly absorbed by barrier.
    bd = np.zeros(n, np.int64)
    bd[cond] = (rng.lognormal(np.log(170), 0.9, int(cond.sum())) * scale[cond]).astype(np.int64) + 1
    bd[leech] = rng.integers(120, 600, int(leech.sum()))
    bd[other] = rng.integers(150, 900, int(other.sum()))
    invulnerable = cond & (rng.random(n) < 0.01)
    bd[invulnerable] = 0
    buff_shielded = buff_damage & ~invulnerable & (rng.random(n) < 0.03)
    shielded |= buff_shielded
    offcycle = (strike & downed).astype(np.uint8)
    pad = np.zeros(n, np.uint32)
    if new:
        def codes(mask, choices, p):
            result[mask] = rng.choice(np.array(choices, np.uint8), size=int(mask.sum()), p=p)
        codes(cond, (14, 15, 17), (0.85, 0.1, 0.05))
        codes(leech, (16, 18), (0.85, 0.15))
        codes(other, (14, 15, 17), (0.6, 0.3, 0.1))
        codes(invulnerable, (6, 13), (0.7, 0.3))
        offcycle[buff_damage & downed] = 1
        # Barrier on buff damage: the absorbed part, or 0 when all of it was absorbed.
        part = buff_shielded & (rng.random(n) < 0.5)
        absorbed[part] = (bd[part] * rng.random(int(part.sum()))).astype(np.int64)
    else:
        offcycle[leech] = np.where(rng.random(int(leech.sum())) < 0.8, 3, 5)
        offcycle[other] = np.where(rng.random(int(other.sum())) < 0.7, 0, 4)
        result[invulnerable] = rng.integers(1, 5, int(invulnerable.sum()))
        pad[buff_damage & downed] = 1  # first pad byte: the target was downed
    # A few crowd-control events come as buff events; the classic encoding does not count those.
    buff = buff_damage | (cc & (rng.random(n) < 0.05))

    addr, inst, masters = _addr_array(fight), _inst_array(fight), _master_inst_array(fight)
    ev = np.zeros(n, EVENT_DTYPE)
    ev["time"] = t
    ev["src_agent"] = addr[src]
    ev["dst_agent"] = addr[dst]
    ev["value"] = value
    ev["buff_damage"] = bd
    ev["overstack_value"] = absorbed
    ev["skill_id"] = skill
    ev["src_instance_id"] = inst[src]
    ev["dst_instance_id"] = inst[dst]
    ev["src_master_instance_id"] = masters[src]
    ev["dst_master_instance_id"] = masters[dst]
    ev["iff"] = np.where(friendly, 0, 1)
    ev["buff"] = buff
    ev["result"] = result
    ev["is_ninety"] = rng.random(n) < 0.35
    ev["is_fifty"] = rng.random(n) < 0.3
    ev["is_moving"] = rng.choice(4, size=n, p=[0.45, 0.2, 0.2, 0.15])
    ev["is_flanking"] = strike & (rng.random(n) < 0.25)
    ev["is_shields"] = shielded
    ev["is_offcycle"] = offcycle
    ev["pad"] = pad
    return ev


def _pick_by_side(rng, fight, who, pool, opposing):
    """For each agent index in `who`, a random member of `pool` on another side (`opposing`) or on
    the same side; -1 where there is none."""
    side = np.array([a.side for a in fight.agents])
    out = np.full(len(who), -1, np.int64)
    for s in (SQUAD, RED, BLUE):
        mask = side[who] == s
        cand = pool[(side[pool] != s) if opposing else (side[pool] == s)]
        if mask.any() and len(cand):
            out[mask] = rng.choice(cand, size=int(mask.sum()))
    return out


def _cast_events(fight, rng, status, target):
    """About `target` cast records: players cast their skills and dodge one after another, under
    quickness or slow, ending casts early (aftercast saved), cancelling them, letting instants and
    some casts go without an end, and a few casts began before the log did. Minions cast too (the
    rotation ignores them). Some casts break a stun (state change 56). Classic encoding: ordinary
    records with `is_activation`; new: state changes 67 and 68."""
    agents, dur = fight.agents, fight.duration_ms
    casters = [a for a in agents if a.role in ("squad", "ally", "enemy", "minion")]
    rate = {a.index: (0.25 if a.role == "minion" else 1.0) for a in casters}
    presence = sum((a.end - a.start) * rate[a.index] for a in casters)
    cycle = max(300.0, presence * 1.75 / max(target, 1))  # about 1.75 records per cast
    fighters = np.array([a.index for a in agents if a.fights])
    cast_ms = np.array(CAST_MS)
    cols = {f: [] for f in ("time", "caster", "skill", "value", "scaled", "kind", "dst", "result", "end")}
    breaks = []

    def add(time, caster, skill, value, scaled, kind, dst, result, end):
        for f, x in zip(cols, (time, caster, skill, value, scaled, kind, dst, result, end)):
            cols[f].append(np.broadcast_to(np.asarray(x), len(time)))

    for a in casters:
        player = a.role != "minion"
        c = cycle / rate[a.index]
        m = int((a.end - a.start) / c * 1.3) + 4
        slot = rng.choice(6, size=m, p=[0.3, 0.2, 0.15, 0.15, 0.1, 0.1])
        skill = np.array(a.skills, np.uint32)[slot]
        nominal = cast_ms[slot].astype(np.float64)
        dodge = (rng.random(m) < 0.08) if player else np.zeros(m, bool)
        skill[dodge] = DODGE
        nominal[dodge] = 750
        speed = rng.choice(_SPEEDS, size=m, p=_SPEED_P)
        speed[dodge] = 1.0
        # End kinds: 3 aftercast cut (saved), 5 ran to the end, 4 cancelled, 6 cut by another
        # skill; 0 no end seen.
        end_kind = rng.choice(np.array([3, 5, 4, 6, 0]), size=m, p=[0.68, 0.14, 0.09, 0.01, 0.08])
        end_kind[nominal == 0] = 0
        end_kind[dodge] = np.where(rng.random(int(dodge.sum())) < 0.7, 5, 0)
        frac = np.where(np.isin(end_kind, (3, 6)), rng.uniform(0.5, 0.95, m),
                        np.where(end_kind == 4, rng.uniform(0.15, 0.7, m),
                                 np.where(end_kind == 0, rng.uniform(0.3, 1.0, m), 1.0)))
        actual = np.rint(nominal / speed * frac).astype(np.int64)
        gap = 100 + rng.exponential(max(c - actual.mean() - 100, 150), m).astype(np.int64)
        first = a.start + int(rng.integers(0, int(c) + 1))
        # A cast that began before the log: only its end is in it, with a duration reaching back;
        # the caster's next cast starts after it.
        if player and a.start == 0 and rng.random() < 0.3:
            k = int(rng.integers(1, 6))
            t_end = int(rng.integers(20, 1500))
            length = t_end + int(rng.integers(100, 900))
            sp = float(rng.choice(_SPEEDS[:2]))
            add(np.array([t_end]), a.index, a.skills[k], length, round(length * sp), 3, -1, 22, True)
            first += t_end + 100
        start = first + np.concatenate(([0], np.cumsum(actual + gap)[:-1]))
        ok = start < a.end
        ok[ok] = status[a.index, start[ok] // 100] == 0
        # The end record: mostly within a few ms of the reported duration, sometimes late enough
        # that the measured time wins.
        late = rng.random(m) < 0.04
        jitter = np.where(late, rng.integers(11, 80, m), rng.integers(0, 4, m))
        end_at = start + actual + jitter
        has_end = (end_kind != 0) & (end_at <= min(a.end, dur))
        opp = _pick_by_side(rng, fight, np.full(m, a.index), fighters, True)
        dst = np.where((rng.random(m) < 0.85) & (opp >= 0), opp, -1)
        sel = ok
        add(start[sel], a.index, skill[sel], np.rint(nominal / speed)[sel], nominal[sel],
            np.where(speed > 1, 2, 1)[sel], dst[sel],
            rng.choice(np.array([1, 3]), size=m, p=[0.9, 0.1])[sel], False)
        if player:  # now and then the cast breaks a stun (state change 56, value the stun removed)
            sel = ok & (rng.random(m) < 0.015)
            breaks.append((start[sel], np.full(int(sel.sum()), a.index),
                           np.where(rng.random(int(sel.sum())) < 0.3, 0, rng.integers(400, 3000, int(sel.sum())))))
        sel = ok & has_end
        add(end_at[sel], a.index, skill[sel], actual[sel], np.rint(actual * speed)[sel], end_kind[sel], -1,
            np.where(end_kind == 5, 5, rng.choice(np.array([22, 12, 6, 8, 3]), size=m,
                                                  p=[0.7, 0.2, 0.05, 0.03, 0.02]))[sel], True)
    time = np.concatenate(cols["time"]).astype(np.int64)
    caster = np.concatenate(cols["caster"]).astype(np.int64)
    dst = np.concatenate(cols["dst"]).astype(np.int64)
    end = np.concatenate(cols["end"]).astype(bool)
    n = len(time)
    addr, inst = _addr_array(fight), _inst_array(fight)
    ev = np.zeros(n, EVENT_DTYPE)
    ev["time"] = time
    ev["src_agent"] = addr[caster]
    ev["dst_agent"] = np.where(dst >= 0, addr[np.maximum(dst, 0)], 0)
    ev["value"] = np.concatenate(cols["value"]).astype(np.int64)
    ev["buff_damage"] = np.concatenate(cols["scaled"]).astype(np.int64)
    ev["skill_id"] = np.concatenate(cols["skill"]).astype(np.uint32)
    ev["src_instance_id"] = inst[caster]
    ev["src_master_instance_id"] = _master_inst_array(fight)[caster]
    ev["dst_instance_id"] = np.where(dst >= 0, inst[np.maximum(dst, 0)], 0)
    ev["iff"] = 2
    ev["result"] = np.concatenate(cols["result"]).astype(np.uint8)
    ev["is_activation"] = np.concatenate(cols["kind"]).astype(np.uint8)
    ev["is_ninety"] = rng.random(n) < 0.9
    ev["is_moving"] = rng.random(n) < 0.25
    if fight.new_encoding:
        ev["is_statechange"] = np.where(end, SC.CAST_END, SC.CAST_START)
    bt, bi, bv = (np.concatenate(x) for x in zip(*breaks)) if breaks else (np.zeros(0, np.int64),) * 3
    stun = np.zeros(len(bt), EVENT_DTYPE)
    stun["time"] = bt
    stun["src_agent"] = addr[bi.astype(np.int64)]
    stun["src_instance_id"] = inst[bi.astype(np.int64)]
    stun["value"] = bv
    stun["is_statechange"] = SC.STUN_BREAK
    ev = np.concatenate((ev, stun))
    if len(ev) > target:  # only on tiny fights: the earliest records stay
        ev = ev[np.argsort(ev["time"], kind="stable")[:target]]
    return ev


# ---------------------------------------------------------------------------------------------
# Buffs: applications, extensions, stack state changes, initial buffs and buff information, then
# the removals that take those stacks away again.

# Boons as the fight applies them: share of boon applications, typical duration (ms) and the most
# stacks one application puts on each target (Might and Stability come several at a time).
BOON_APPLY = {740: (0.38, 10000, 5), 725: (0.10, 4000, 1), 718: (0.06, 5000, 1), 726: (0.05, 3000, 1),
              719: (0.07, 6000, 1), 717: (0.07, 2500, 1), 743: (0.04, 3000, 1), 873: (0.05, 3000, 1),
              1122: (0.07, 4000, 3), 1187: (0.05, 2500, 1), 26980: (0.03, 2500, 1), 30328: (0.03, 3000, 1)}
# Conditions the same way; the six with several stacks per application stack in intensity.
CONDITION_APPLY = {738: (0.27, 7000, 3), 736: (0.19, 6000, 3), 737: (0.11, 4000, 2), 19426: (0.06, 5000, 2),
                   723: (0.04, 5000, 2), 861: (0.04, 5000, 2), 722: (0.04, 2500, 1), 721: (0.04, 3000, 1),
                   720: (0.04, 2000, 1), 742: (0.04, 4000, 1), 26766: (0.03, 2500, 1), 727: (0.04, 1500, 1),
                   791: (0.04, 1200, 1), 27705: (0.02, 1500, 1)}
INTENSITY = (740, 1122, 723, 736, 737, 738, 861, 19426)
# Buffs that are neither boons nor conditions, all of them buffs that damage modifiers read: procs
# whose one stack the game keeps refreshing through extensions, and food and utility that last the
# whole fight.
PROC_BUFFS = {70282: "Relic of the Thief", 5677: "Fire Aura", 29502: "Berserk"}
LASTING_BUFFS = {57051: "Plate of Beef Rendang", 33297: "Writ of Masterful Strength"}
PERMANENT = 2147483647  # the duration of a buff without an end
# Buff information (state change 30) for some buffs: max stacks, duration cap, category (0 boon,
# 2 condition) and the stacking word in pad. The other buffs keep their default capacity. Today's
# game lets Fury, Swiftness and Protection stack to 99; Bleeding's 1500 is more than anyone tracks.
BUFF_INFO = {740: (25, 0, 0, 0x10004), 1122: (25, 0, 0, 0x10000), 725: (99, 30000, 0, 0x10001),
             719: (99, 60000, 0, 0x10001), 717: (99, 30000, 0, 0x10001), 718: (5, 0, 0, 0x10003),
             743: (9, 0, 0, 0x10001), 736: (1500, 0, 2, 0x10004), 737: (1500, 0, 2, 0x10004),
             738: (25, 0, 2, 0x10004), 722: (5, 10000, 2, 0x10001), 70282: (1, 0, 0, 0x10001)}

# One row per buff stack the fight applied: applied at `time` for `duration` ms (`base`: the full
# duration of an initial buff whose `duration` is what it had left), reported active at `active`
# (-1: never).
BUFF_TABLE_DTYPE = np.dtype([("time", "<i8"), ("duration", "<i8"), ("base", "<i8"), ("active", "<i8"),
                             ("target", "<i4"), ("source", "<i4"), ("buff", "<u4"), ("stack", "<u4")])


def _buff_records(fight, time, src, dst, skill):
    """Buff event records between agent indices (`dst` -1: no destination agent), with their
    addresses, instance ids and master instance ids filled in."""
    addr, inst, masters = _addr_array(fight), _inst_array(fight), _master_inst_array(fight)
    src, dst = np.asarray(src, np.int64), np.asarray(dst, np.int64)
    d = np.maximum(dst, 0)
    ev = np.zeros(len(src), EVENT_DTYPE)
    ev["time"] = time
    ev["src_agent"] = addr[src]
    ev["src_instance_id"] = inst[src]
    ev["src_master_instance_id"] = masters[src]
    ev["dst_agent"] = np.where(dst >= 0, addr[d], 0)
    ev["dst_instance_id"] = np.where(dst >= 0, inst[d], 0)
    ev["dst_master_instance_id"] = np.where(dst >= 0, masters[d], 0)
    ev["skill_id"] = skill
    ev["buff"] = 1
    return ev


def _table(time, duration, target, source, buff, base=None):
    t = np.zeros(len(time), BUFF_TABLE_DTYPE)
    t["time"], t["duration"], t["target"], t["source"], t["buff"] = time, duration, target, source, buff
    t["base"] = duration if base is None else base
    t["active"] = -1
    return t


def _group_mates(fight, rng, width):
    """Per agent, up to `width` agents it shares boons with (-1 pads): its subgroup in the squad,
    a few players of its own side for everyone else."""
    agents = fight.agents
    mates = np.full((len(agents), width), -1, np.int64)
    players = [a for a in agents if a.role in ("squad", "ally", "enemy")]
    for a in players:
        if a.role == "squad":
            group = [b.index for b in players if b.role == "squad" and b.subgroup == a.subgroup and b is not a]
        else:
            pool = [b.index for b in players if b.side == a.side and b is not a]
            group = [int(i) for i in rng.choice(pool, size=min(4, len(pool)), replace=False)] if pool else []
        mates[a.index, :min(width, len(group))] = group[:width]
    return mates


def _boon_applications(fight, rng, status, count):
    """About `count` boon stacks: players give a boon to themselves, their group or the squad
    around them (up to ten targets), everyone in one application getting the same duration."""
    agents, dur = fight.agents, fight.duration_ms
    side = np.array([a.side for a in agents])
    weight = {"squad": 1.0, "ally": 0.5, "enemy": 0.6}
    givers = np.array([a.index for a in agents if a.role in weight])
    w = np.array([weight[agents[i].role] for i in givers])
    same_side = {s: givers[side[givers] == s] for s in (SQUAD, RED, BLUE)}
    width = 5
    mates = _group_mates(fight, rng, width)
    ids = np.array(list(BOON_APPLY), np.uint32)
    share, typical, most = (np.array(x) for x in zip(*BOON_APPLY.values()))
    later = np.tril(np.ones((1 + 2 * width, 1 + 2 * width), bool), -1)
    chunks, have = [], 0
    while have < count:
        n = int((count - have) / 6) + 16
        src = rng.choice(givers, size=n, p=w / w.sum())
        t = rng.integers(0, dur + 1, n)
        ok = status[src, t // 100] == 0
        src, t = src[ok], t[ok]
        n = len(src)
        k = rng.choice(len(ids), size=n, p=share)
        scope = rng.choice(3, size=n, p=[0.3, 0.45, 0.25])  # self, group, squad
        cand = np.full((n, 1 + 2 * width), -1, np.int64)
        cand[:, 0] = src
        cand[:, 1:1 + width] = np.where(scope[:, None] >= 1, mates[src], -1)
        for s, pool in same_side.items():
            mask = (side[src] == s) & (scope == 2)
            if mask.any() and len(pool):
                cand[mask, 1 + width:] = rng.choice(pool, size=(int(mask.sum()), width))
        # A target once per application, and only while it is up.
        dup = ((cand[:, :, None] == cand[:, None, :]) & later).any(axis=2)
        cand[dup] = -1
        valid = cand >= 0
        rows, cols = np.nonzero(valid)
        dst = cand[rows, cols]
        up = status[dst, t[rows] // 100] == 0
        rows, dst = rows[up], dst[up]
        length = np.maximum(200, typical[k] * rng.lognormal(0, 0.4, n)).astype(np.int64)
        stacks = rng.integers(1, most[k] + 1)
        reps = stacks[rows]
        rows, dst = np.repeat(rows, reps), np.repeat(dst, reps)
        chunks.append(_table(t[rows], length[rows], dst, src[rows], ids[k][rows]))
        have += len(rows)
    return np.concatenate(chunks)[:count]


def _condition_applications(fight, rng, status, count):
    """About `count` condition stacks: players and their minions on their opponents."""
    agents, dur = fight.agents, fight.duration_ms
    weight = {"squad": 1.0, "ally": 0.5, "enemy": 1.0, "minion": 0.4, "guard": 0.2}
    sources = np.array([a.index for a in agents if a.role in weight])
    w = np.array([weight[agents[i].role] for i in sources])
    victims = np.array([a.index for a in agents if a.fights])
    ids = np.array(list(CONDITION_APPLY), np.uint32)
    share, typical, most = (np.array(x) for x in zip(*CONDITION_APPLY.values()))
    chunks, have = [], 0
    while have < count:
        n = int((count - have) / 1.6) + 16
        src = rng.choice(sources, size=n, p=w / w.sum())
        dst = _pick_by_side(rng, fight, src, victims, True)
        t = rng.integers(0, dur + 1, n)
        ok = (dst >= 0) & (status[src, t // 100] == 0)
        ok[ok] &= status[dst[ok], t[ok] // 100] != 2
        src, dst, t = src[ok], dst[ok], t[ok]
        k = rng.choice(len(ids), size=len(src), p=share)
        length = np.maximum(100, typical[k] * rng.lognormal(0, 0.45, len(src))).astype(np.int64)
        reps = rng.integers(1, most[k] + 1)
        chunks.append(_table(*(np.repeat(x, reps) for x in (t, length, dst, src, ids[k]))))
        have += int(reps.sum())
    return np.concatenate(chunks)[:count]


def _initial_buffs(fight, rng):
    """The buffs agents carry when the log starts: food and utility for the whole fight, a few
    boons (Might in several stacks) from themselves or a group mate, now and then a condition."""
    mates = _group_mates(fight, rng, 5)
    rows = []
    for a in fight.agents:
        if a.start > 0 or a.role not in ("squad", "ally", "enemy", "guard"):
            continue
        player = a.role != "guard"
        if player:
            for buff in LASTING_BUFFS:
                rows.append((PERMANENT, PERMANENT, a.index, a.index, buff))
        boons = rng.choice(list(BOON_APPLY), size=int(rng.integers(1, 5)), replace=False)
        for boon in boons:
            _, typical, most = BOON_APPLY[int(boon)]
            stacks = int(rng.integers(1, 3 * most + 1)) if most > 1 else 1
            friends = [int(m) for m in mates[a.index] if m >= 0 and fight.agents[m].start == 0]
            for _ in range(stacks):
                src = int(rng.choice(friends)) if friends and rng.random() < 0.4 else a.index
                base = int(typical * rng.uniform(0.8, 1.6))
                rows.append((int(rng.integers(200, base)), base, a.index, src, int(boon)))
        if player and rng.random() < 0.2:
            cond = int(rng.choice(list(CONDITION_APPLY)))
            base = CONDITION_APPLY[cond][1]
            rows.append((int(rng.integers(100, base)), base, a.index, a.index, cond))
    if not rows:
        return np.zeros(0, BUFF_TABLE_DTYPE)
    remaining, base, target, source, buff = (np.array(x) for x in zip(*rows))
    return _table(np.zeros(len(rows), np.int64), remaining, target, source, buff, base)


def _proc_buffs(fight, rng, status, count):
    """About `count` applications and extensions of proc buffs: a player gains one stack and the
    game refreshes it to its full duration a few times (an extension by the time that ran off)
    while it lasts. Returns the table rows of the stacks and (row, time, added) of the refreshes."""
    agents, dur = fight.agents, fight.duration_ms
    players = np.array([a.index for a in agents if a.role in ("squad", "ally", "enemy")])
    ids = np.array(list(PROC_BUFFS), np.uint32)
    n = max(1, count // 4)
    src = rng.choice(players, size=n)
    t = rng.integers(0, dur + 1, n)
    ok = status[src, t // 100] == 0
    src, t = src[ok], t[ok]
    n = len(src)
    full = rng.choice(np.array([3000, 5000, 8000]), size=n)
    table = _table(t, full, src, src, rng.choice(ids, size=n))
    refreshes = rng.integers(0, 6, n)
    row = np.repeat(np.arange(n), refreshes)
    gap = rng.integers(200, full[row], dtype=np.int64)
    first = np.concatenate(([0], np.cumsum(refreshes)[:-1]))
    at = t[row] + _grouped_cumsum(gap, first[refreshes > 0], len(row))
    keep = (at <= dur) & (status[src[row], np.minimum(at, dur) // 100] == 0)
    return table, (row[keep], at[keep], gap[keep])


def _grouped_cumsum(x, starts, n):
    """Running sums of `x` that restart at each index in `starts` (sorted, within [0, n))."""
    total = np.cumsum(x)
    base = np.zeros(n, x.dtype)
    if len(starts):
        before = np.where(starts > 0, total[np.maximum(starts - 1, 0)], 0)
        base[starts] = before - np.concatenate(([0], before[:-1]))
    return total - np.cumsum(base)


def _stack_starts(table, rows, dur):
    """When each queued stack of a duration boon starts to tick: the stacks of one target and boon
    tick one after another, each from its application or the end of the one before, whichever is
    later (start = end - duration, end_i = S_i + max over j <= i of (time_j - S_j-1), S running
    sums of the durations). Returns the start per row of `rows`."""
    key = table["target"][rows].astype(np.int64) * 2 ** 32 + table["buff"][rows]
    order = np.lexsort((table["time"][rows], key))
    r, key = rows[order], key[order]
    d, t = np.minimum(table["duration"][r], dur), table["time"][r]
    first = np.r_[True, key[1:] != key[:-1]]
    group = np.cumsum(first) - 1
    s = _grouped_cumsum(d, np.nonzero(first)[0], len(r))
    # A separate band per group keeps the running maximum from reaching across groups.
    band = group * (4 * (int(dur) + int(d.sum()) + 1))
    end = s + np.maximum.accumulate(t - (s - d) + band) - band
    start = np.empty(len(rows), np.int64)
    start[order] = end - d
    return start


def _buff_events(fight, rng, status, count):
    """About `count` buff events: boon applications within each side (Might and Stability in
    several stacks, duration boons queueing), conditions on opponents, proc buffs refreshed by
    extensions, a few boon extensions, stacks that become active (27) when the one before them ran
    out, Regeneration stacks reset (28), and the initial buffs of the log start (18). Every stack
    gets its own stack id in `pad`. Classic encoding: ordinary records with `buff` 1 (extensions
    with `is_offcycle` 1); new: state changes 69 and 70. Keeps the stacks in `fight.buff_table`
    for the removals."""
    dur = fight.duration_ms
    initial = _initial_buffs(fight, rng)
    boons = _boon_applications(fight, rng, status, int(count * 0.44))
    conditions = _condition_applications(fight, rng, status, int(count * 0.20))
    procs, (proc_row, proc_at, proc_gap) = _proc_buffs(fight, rng, status, int(count * 0.25))
    table = np.concatenate((initial, boons, conditions, procs))
    # Stack ids count up through the fight, as the game hands them out.
    order = np.argsort(table["time"], kind="stable")
    table["stack"][order] = 4096 + np.arange(len(table), dtype=np.uint32)
    n_initial, n_applied = len(initial), len(initial) + len(boons) + len(conditions)
    applied = np.arange(n_initial, len(table))
    T = table
    chunks = []

    # Initial buffs (state change 18 in both encodings): the remaining duration in value, the
    # full one in buff_damage, the source as the recorder saw it.
    r = np.arange(n_initial)
    ev = _buff_records(fight, 0, T["source"][r], T["target"][r], T["buff"][r])
    ev["value"], ev["buff_damage"] = T["duration"][r], T["base"][r]
    ev["buff"], ev["is_shields"], ev["pad"] = 18, 1, T["stack"][r]
    ev["is_statechange"] = SC.BUFF_INITIAL
    chunks.append(ev)

    # Applications; some overstack (the part beyond the duration cap in overstack_value).
    r = applied
    ev = _buff_records(fight, T["time"][r], T["source"][r], T["target"][r], T["buff"][r])
    ev["value"] = T["duration"][r]
    over = rng.random(len(r)) < 0.1
    ev["overstack_value"] = np.where(over, (T["duration"][r] * rng.uniform(0.1, 0.6, len(r))).astype(np.int64), 0)
    ev["iff"] = np.where(np.isin(T["buff"][r], _CONDITION_IDS), 1, 0)
    ev["is_shields"] = rng.random(len(r)) < 0.5  # the new stack becomes the active one
    ev["pad"] = T["stack"][r]
    if fight.new_encoding:
        ev["is_statechange"] = SC.BUFF_APPLY
    chunks.append(ev)

    # Extensions: the proc refreshes, and a few boon stacks extended by the player who gave them
    # (the time added in value, the stack's new remaining time in overstack_value).
    boon_rows = np.arange(n_initial, n_initial + len(boons))
    pick = boon_rows[rng.random(len(boon_rows)) < 0.03]
    at = T["time"][pick] + (T["duration"][pick] * rng.uniform(0.1, 0.9, len(pick))).astype(np.int64)
    added = rng.integers(500, 2500, len(pick))
    ok = (at <= dur) & (status[T["source"][pick], np.minimum(at, dur) // 100] == 0)
    ok &= status[T["target"][pick], np.minimum(at, dur) // 100] == 0
    pick, at, added = pick[ok], at[ok], added[ok]
    ext_row = np.concatenate((n_applied + proc_row, pick))
    ext_at = np.concatenate((proc_at, at))
    ext_added = np.concatenate((proc_gap, added))
    ext_new = np.concatenate((T["duration"][n_applied + proc_row],
                              T["time"][pick] + T["duration"][pick] - at + added))
    ev = _buff_records(fight, ext_at, T["source"][ext_row], T["target"][ext_row], T["buff"][ext_row])
    ev["value"], ev["overstack_value"], ev["pad"] = ext_added, ext_new, T["stack"][ext_row]
    ev["is_shields"] = 1
    if fight.new_encoding:
        ev["is_statechange"] = SC.BUFF_EXTEND
    else:
        ev["is_offcycle"] = 1
    chunks.append(ev)

    # A queued duration-boon stack becomes active when the ones before it ran out; a few
    # Stability stacks are reported active too. The target in src_agent, the stack id in the low
    # half of dst_agent, the stack's duration in value.
    duration_boons = [b for b in BOON_APPLY if b not in INTENSITY]
    queued = np.concatenate((np.arange(n_initial), boon_rows))
    queued = queued[np.isin(T["buff"][queued], duration_boons)]
    start = _stack_starts(T, queued, dur)
    waited = (start > T["time"][queued]) & (start - T["time"][queued] <= 30_000) & (start <= dur)
    rows, at = queued[waited], start[waited]
    stab = boon_rows[(T["buff"][boon_rows] == 1122) & (rng.random(len(boon_rows)) < 0.2)]
    rows = np.concatenate((rows, stab))
    part = (T["duration"][stab] * rng.uniform(0.05, 0.5, len(stab))).astype(np.int64)
    at = np.concatenate((at, T["time"][stab] + part))
    ok = (at <= dur) & (status[T["target"][rows], np.minimum(at, dur) // 100] != 2)
    rows, at = rows[ok], at[ok]
    ev = _buff_records(fight, at, T["target"][rows], -np.ones(len(rows), np.int64), T["buff"][rows])
    ev["dst_agent"] = T["stack"][rows]
    ev["value"] = T["duration"][rows]
    ev["iff"], ev["buff"] = 2, 0
    ev["is_statechange"] = SC.STACK_ACTIVE
    chunks.append(ev)
    T["active"][rows] = at

    # Regeneration stacks reset part way: the remaining time in value (and, a few ms apart, in
    # overstack_value), the elapsed time in buff_damage, the stack id in pad.
    regen = applied[(T["buff"][applied] == 718) & (rng.random(len(applied)) < 0.5)]
    elapsed = (T["duration"][regen] * rng.uniform(0.2, 0.8, len(regen))).astype(np.int64)
    at = T["time"][regen] + elapsed
    ok = (at <= dur) & (status[T["target"][regen], np.minimum(at, dur) // 100] != 2)
    regen, at, elapsed = regen[ok], at[ok], elapsed[ok]
    ev = _buff_records(fight, at, T["target"][regen], -np.ones(len(regen), np.int64), T["buff"][regen])
    ev["value"] = T["duration"][regen] - elapsed
    ev["buff_damage"] = elapsed
    ev["overstack_value"] = np.maximum(0, T["duration"][regen] - elapsed + rng.integers(-15, 16, len(regen)))
    ev["iff"], ev["buff"], ev["is_shields"], ev["pad"] = 2, 0, 1, T["stack"][regen]
    ev["is_statechange"] = SC.STACK_RESET
    chunks.append(ev)

    fight.buff_table = table
    return np.concatenate(chunks)


def _buff_info_events(fight):
    """Buff information records, as the game writes them after the fight: time 0, at the end of
    the event list (build_fight puts them there)."""
    rows = [dict(skill_id=buff, src_master_instance_id=stacks, overstack_value=cap, is_offcycle=category,
                 pad=word, is_statechange=SC.BUFF_INFO)
            for buff, (stacks, cap, category, word) in BUFF_INFO.items()]
    return _records(rows)


_BOON_IDS = np.array(list(BOONS), np.uint32)
_CONDITION_IDS = np.array(sorted([*CONDITIONS, *OTHER_CONDITIONS]), np.uint32)
# Kinds of buff removals: all stacks expired, a boon stripped by an opponent, a boon the holder
# used up itself, a condition cleansed by an ally or the holder, one stack expired, one stack of a
# movement-impairing condition ended (the applier's instance id and an amount in overstack_value),
# a manual removal, and one Stability stack taken by an opponent's crowd control.
_REMOVAL_P = np.array([0.26, 0.18, 0.01, 0.10, 0.31, 0.10, 0.02, 0.02])


def _removal_events(fight, rng, status, target):
    """At most `target` buff removals of stacks the fight applied (`fight.buff_table`), each while
    its stack lasts: the holder in src_agent, the remover in dst_agent, the time the stack had
    left in value. Classic encoding: ordinary records with `is_buff_remove` 1 (all stacks), 2 (one
    stack), 3 (manual); new: state changes 72 (all stacks) and 71 (one stack, or manual)."""
    agents, dur = fight.agents, fight.duration_ms
    T = fight.buff_table
    players = np.array([a.index for a in agents if a.role in ("squad", "ally", "enemy")])
    minions = np.array([a.index for a in agents if a.role == "minion"])
    removers = np.concatenate((players, players, players, players, players, minions))  # 1 in 6 a minion
    is_player = np.zeros(len(agents), bool)
    is_player[players] = True
    addr, inst, masters = _addr_array(fight), _inst_array(fight), _master_inst_array(fight)
    boon = np.isin(T["buff"], _BOON_IDS)
    condition = np.isin(T["buff"], _CONDITION_IDS)
    pools = [np.nonzero(boon | condition)[0],                         # all stacks expired
             np.nonzero(boon)[0],                                     # strip
             np.nonzero(boon)[0],                                     # used up
             np.nonzero(condition & is_player[T["target"]])[0],       # cleanse
             np.nonzero(boon | condition)[0],                         # one stack expired
             np.nonzero(np.isin(T["buff"], MOVEMENT_IMPAIRING))[0],   # impairing stack
             np.arange(len(T)),                                       # manual
             np.nonzero(T["buff"] == 1122)[0]]                        # Stability taken
    chunks, have = [], 0
    while have < target:
        n = int((target - have) * 1.4) + 64
        kind = rng.choice(len(_REMOVAL_P), size=n, p=_REMOVAL_P)
        kind = kind[np.array([len(pools[k]) > 0 for k in range(len(pools))])[kind]]
        n = len(kind)
        row = np.zeros(n, np.int64)
        for k, pool in enumerate(pools):
            mask = kind == k
            if mask.any():
                row[mask] = rng.choice(pool, size=int(mask.sum()))
        holder = T["target"][row].astype(np.int64)
        life = np.minimum(T["duration"][row], dur - T["time"][row])
        t = T["time"][row] + (np.maximum(life, 1) * rng.uniform(0.02, 0.98, n)).astype(np.int64)
        t[kind == 0] = (T["time"] + T["duration"])[row[kind == 0]]  # ran out
        left = T["time"][row] + T["duration"][row] - t
        strip, own, cleanse, single, impair, manual, taken = (kind == k for k in range(1, 8))
        remover = np.full(n, -1, np.int64)
        remover[strip] = _pick_by_side(rng, fight, holder[strip], removers, True)
        remover[taken] = _pick_by_side(rng, fight, holder[taken], players, True)
        remover[impair] = T["source"][row[impair]]
        remover[cleanse] = _pick_by_side(rng, fight, holder[cleanse], players, False)
        self_cleanse = cleanse & (rng.random(n) < 0.4)
        remover[self_cleanse | own] = holder[self_cleanse | own]
        keep = (t <= dur) & (status[holder, np.minimum(t, dur) // 100] != 2)
        needs = strip | own | cleanse | impair | taken
        keep &= ~needs | ((remover >= 0) & (status[np.maximum(remover, 0), np.minimum(t, dur) // 100] == 0))
        kind, row, holder, remover, t, left = (x[keep] for x in (kind, row, holder, remover, t, left))
        strip, own, cleanse, single, impair, manual, taken = (kind == k for k in range(1, 8))
        n = len(kind)

        skill = T["buff"][row]
        stacks = np.where(np.isin(skill, INTENSITY) & (strip | own | cleanse | (kind == 0)), rng.integers(1, 5, n), 1)
        value = np.where(strip | own | cleanse, left * stacks, left)
        value[manual] = 0
        amount = rng.integers(100, 4000, n)
        value[impair] = amount[impair]
        # Half the Stability stacks taken report the stack's full duration, less the time until it
        # was reported active, instead of what it had left; the analysis works the rest out.
        full = taken & (rng.random(n) < 0.5)
        since = T["active"][row]
        reported = T["base"][row] - np.where((since >= 0) & (since <= t), since - T["time"][row], 0)
        value[full] = reported[full]
        overstack = np.zeros(n, np.uint32)
        rm = np.maximum(remover, 0)
        overstack[impair] = (inst[rm[impair]].astype(np.uint32) << 16) | amount[impair].astype(np.uint32)

        ev = np.zeros(n, EVENT_DTYPE)
        ev["time"] = t
        ev["src_agent"] = addr[holder]
        ev["src_instance_id"] = inst[holder]
        ev["src_master_instance_id"] = masters[holder]
        named = (remover >= 0) & ~impair  # the applier of an impairing condition is in overstack_value
        ev["dst_agent"] = np.where(named, addr[rm], 0)
        ev["dst_instance_id"] = np.where(named, inst[rm], 0)
        ev["dst_master_instance_id"] = np.where(named, masters[rm], 0)
        ev["value"] = value
        ev["buff_damage"] = value
        ev["overstack_value"] = overstack
        ev["skill_id"] = skill
        ev["iff"] = np.where(strip | taken, 1, np.where(own | cleanse, 0, 2))
        ev["buff"] = 1
        ev["result"] = stacks
        remove = np.where(single | impair | taken, 2, np.where(manual, 3, 1)).astype(np.uint8)
        ev["is_buff_remove"] = remove
        ev["is_shields"] = impair | taken | (single & (rng.random(n) < 0.92))
        ev["pad"] = T["stack"][row]
        if fight.new_encoding:
            ev["is_statechange"] = np.where(remove == 1, SC.BUFF_REMOVE_ALL, SC.BUFF_REMOVE_SINGLE)
        chunks.append(ev)
        have += n
    return np.concatenate(chunks)[:target]


def _heal_events(fight, rng, status, count):
    """Exactly `count` heal and barrier records of the healing extension, within the squad's side."""
    agents, chunks, have = fight.agents, [], 0
    healers = np.array([a.index for a in agents if a.side == SQUAD and a.fights])
    targets = np.array([a.index for a in agents if a.side == SQUAD and a.role in ("squad", "ally")])
    # The extension sees one ally's heals only as copies that are not primary.
    echo_only = next(a.index for a in agents if a.role == "ally")
    addr, inst, masters = _addr_array(fight), _inst_array(fight), _master_inst_array(fight)
    while have < count:
        n = int((count - have) * 1.2) + 64
        src = rng.choice(healers, size=n)
        # A third of the heals land on the healer itself (players only).
        dst = np.where((rng.random(n) < 0.33) & np.isin(src, targets), src, rng.choice(targets, size=n))
        t = rng.integers(0, fight.duration_ms + 1, size=n)
        s_dst = status[dst, t // 100]
        keep = (status[src, t // 100] == 0) & (s_dst != 2)
        src, dst, t, downed = src[keep], dst[keep], t[keep], s_dst[keep] == 1
        n = len(src)
        kind = rng.choice(3, size=n, p=[0.55, 0.3, 0.15])  # direct heal, heal over time, barrier
        amount = (rng.lognormal(np.log(450), 0.8, n) * np.where(kind == 2, 1.8, 1.0)).astype(np.int64) + 1
        ev = np.zeros(n, EVENT_DTYPE)
        ev["time"] = t
        ev["src_agent"] = addr[src]
        ev["dst_agent"] = addr[dst]
        ev["value"] = np.where(kind == 1, 0, -amount)
        ev["buff_damage"] = np.where(kind == 1, -amount, 0)
        direct = np.where(rng.random(n) < 0.6, 61400, 61401)
        ev["skill_id"] = np.where(kind == 0, direct, np.where(kind == 1, 718, 61402))
        ev["src_instance_id"] = inst[src]
        ev["dst_instance_id"] = inst[dst]
        ev["src_master_instance_id"] = masters[src]
        ev["buff"] = kind == 1
        ev["is_shields"] = kind == 2
        ev["is_offcycle"] = np.where(downed, 0x20, 0) | np.where(src == echo_only, 0x40, 0)
        # A sixth of the records come in the extension's older state change.
        ev["is_statechange"] = np.where(rng.random(n) < 0.15, SC.EXTENSION, SC.EXTENSION_COMBAT)
        ev["pad"] = HEALING_SIGNATURE
        # The extension writes a few heals twice, the copy right after and marked not primary.
        copies = ev[(rng.random(n) < 0.04) & (src != echo_only)]
        copies["is_offcycle"] |= 0x40
        chunks += [ev, copies]
        have += n + len(copies)
    return np.concatenate(chunks)[:count]


def _missile_events(fight, rng, status, count):
    """About `count` missile records: fighters create missiles (ids from a small pool, so the game's
    reuse of ids shows), launch most of them at an opponent, some back at their owner (a
    reflection), and remove most of them, as hits or as denied; a few are never removed."""
    agents, dur = fight.agents, fight.duration_ms
    fighters = np.array([a.index for a in agents if a.fights])
    side = np.array([a.side for a in agents])
    addr = _addr_array(fight)
    n = max(1, count // 3)
    owner = rng.choice(fighters, size=n)
    target = np.array([rng.choice(fighters[side[fighters] != side[o]]) for o in owner[:min(n, 2048)]])
    target = np.resize(target, n)  # a fixed draw of opponents, repeated
    reflected = rng.random(n) < 0.03
    target[reflected] = owner[reflected]
    t = rng.integers(0, max(1, dur - 2000), size=n)
    ids = rng.integers(1, 4096, size=n).astype(np.uint32)
    removed = rng.random(n) < 0.95
    hit = rng.random(n) < 0.6

    create = np.zeros(n, EVENT_DTYPE)
    create["time"] = t
    create["src_agent"] = addr[owner]
    create["pad"] = ids
    create["is_statechange"] = SC.MISSILE_CREATE
    launch = create.copy()
    launch["time"] = t + 50
    launch["dst_agent"] = addr[target]
    launch["is_statechange"] = SC.MISSILE_LAUNCH
    remove = create[removed].copy()
    remove["time"] = t[removed] + 300 + rng.integers(0, 1500, size=int(removed.sum()))
    remove["is_flanking"] = hit[removed]
    remove["is_statechange"] = SC.MISSILE_REMOVE
    return np.concatenate((create, launch, remove))


# Layers that take a share of the event budget left after the fixed ones (setup, markers, tick
# rate, downs, positions, health, buff information): each is (share, layer), and
# layer(fight, rng, status, count) returns about `count` events, reading `fight.new_encoding` for
# their shapes; they run in this order (the removals take away stacks the buff layer applied).
# Heals and hostile hits then fill the rest exactly. Buff applications and extensions come to
# about 35 % of all events, as in real WvW logs.
LAYERS = [(0.47, _buff_events), (0.10, _cast_events), (0.12, _removal_events), (0.02, _missile_events)]


# ---------------------------------------------------------------------------------------------


def build_fight(events=200_000, seed=1, build=CLASSIC_BUILD):
    """The whole fight: roster, skills and exactly `events` event records sorted by time, except
    for the buff information records, which sit with time 0 just before the final log end."""
    if events < 1000:
        raise ValueError("a synthetic fight needs at least 1000 events")
    rng = np.random.default_rng(seed)
    squad_size = int(np.clip(events // 40_000, 10, 50))
    duration_ms = max(20_000, events * 1000 // (30 * squad_size))
    fight = Fight(build=build, seed=seed, t0=30_000_000 + int(rng.integers(0, 20_000_000)),
                  duration_ms=duration_ms)
    _build_roster(fight, rng, squad_size)
    status = _status(fight)

    fixed = [_setup_events(fight, rng), _marker_events(fight, rng), _tick_rate_events(fight, rng),
             _down_events(fight, rng, status, squad_size)]
    # Movement (positions, and velocity and facing at every other one) and health take at most a
    # quarter of the budget on small fights.
    n_agents = sum(1 for a in fight.agents if a.side >= 0)
    stretch = max(1.0, n_agents * duration_ms * (2 / 2000 + 1 / 3000) / (0.25 * events))
    fixed += [_position_events(fight, rng, status, int(2000 * stretch)),
              _health_events(fight, rng, status, int(3000 * stretch))]
    info = _buff_info_events(fight)
    budget = events - sum(len(c) for c in fixed) - len(info)
    if budget < 0:
        raise ValueError(f"{events} events are too few for this roster")
    shared = budget
    for share, layer in LAYERS:
        fixed.append(layer(fight, rng, status, int(share * shared)))
        budget -= len(fixed[-1])
    heals = budget // 12
    ev = np.concatenate(fixed + [_heal_events(fight, rng, status, heals),
                                 _combat_events(fight, rng, status, budget - heals)])
    ev = ev[np.argsort(ev["time"], kind="stable")]
    ev["time"] += np.uint64(fight.t0)
    # As in real logs, the buff information comes after the fight, with time 0, and the log end
    # is the last record.
    last = np.nonzero(ev["is_statechange"] == SC.LOG_END)[0][-1]
    ev = np.concatenate((np.delete(ev, last), info, ev[last:last + 1]))
    fight.events = ev
    return fight


def generate(events=200_000, seed=1, build=CLASSIC_BUILD):
    """The raw EVTC image of a synthetic fight."""
    return build_fight(events, seed, build).to_bytes()


def write(path, events=200_000, seed=1, build=CLASSIC_BUILD):
    """Writes a synthetic fight as a .zevtc archive (entry named after the file); returns the fight."""
    path = Path(path)
    fight = build_fight(events, seed, build)
    path.write_bytes(zevtc(fight.to_bytes(), entry_name=path.stem + ".evtc"))
    return fight


def main(argv=None):
    parser = argparse.ArgumentParser(description="Write a synthetic WvW fight as a .zevtc archive.")
    parser.add_argument("--events", type=int, default=200_000, help="number of event records")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--build", default=CLASSIC_BUILD,
                        help=f"header build text ({CLASSIC_BUILD} classic, {NEW_BUILD} new encoding)")
    parser.add_argument("--out", required=True, help="output .zevtc path")
    args = parser.parse_args(argv)
    fight = write(args.out, args.events, args.seed, args.build)
    print(f"{args.out}: {len(fight.events)} events, {len(fight.agents)} agents, "
          f"{fight.duration_ms / 1000:.1f} s, build {fight.build}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
