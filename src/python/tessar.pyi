"""The `tessar` Python extension module."""

from typing import Any, List, TypedDict, type_check_only

from typing_extensions import NotRequired

# The Report's records, keys as the dicts carry them. Integer widths and float rules are those of
# the module's doc; optional per-player blocks are typed loosely as dicts. The records exist for
# type checkers only (`if TYPE_CHECKING: from tessar import Report`): the module holds functions only.

@type_check_only
class Team(TypedDict):
    color: str
    team_id: int
    guid: NotRequired[str]

@type_check_only
class Marker(TypedDict):
    agent_addr: int
    marker: str
    time_ms: int

@type_check_only
class TickRate(TypedDict):
    avg: float | None
    min: float | None
    per_second: List[float | None]

@type_check_only
class Encounter(TypedDict):
    kind: str
    map: str
    duration_ms: int
    build: str
    revision: int
    recorded_by: str | None
    teams: List[Team]
    markers: List[Marker]
    tick_rate: NotRequired[TickRate]
    # The log header's encounter id: 1 in every WvW recording, the boss's id in raid and strike logs.
    encounter_id: int
    # When recording began: whole seconds since the Unix epoch, by the game server's clock; absent
    # when the log has no start event.
    start_unix: NotRequired[int]

@type_check_only
class TimelineSeries(TypedDict):
    squad_damage: List[int]
    cc_applied: List[int]
    downs: List[int]

@type_check_only
class Timeline(TypedDict):
    resolution_ms: int
    per_second: TimelineSeries

@type_check_only
class SkillInfo(TypedDict):
    name: str
    auto_attack: NotRequired[bool]
    is_swap: bool
    can_crit: bool

@type_check_only
class CommanderTag(TypedDict):
    variant: str
    guid: str

@type_check_only
class EnemyDamage(TypedDict):
    enemy_id: int
    total: int

@type_check_only
class DamageOut(TypedDict):
    total: int
    dps: float | None
    per_enemy: List[EnemyDamage]

@type_check_only
class CcOut(TypedDict):
    applied_total: int
    applied_duration_ms: int
    stun_breaks: int
    removed_stun_duration_ms: int

@type_check_only
class Contribution(TypedDict):
    damage: int
    cc: int
    strips: int
    movement_impairing: int

@type_check_only
class Generation(TypedDict):
    self_pct: float | None
    group_pct: float | None
    squad_pct: float | None
    self_wasted: NotRequired[float | None]
    group_wasted: NotRequired[float | None]
    squad_wasted: NotRequired[float | None]

@type_check_only
class BoonOut(TypedDict):
    id: int
    name: str
    presence_pct: float | None
    avg_stacks: NotRequired[float | None]
    generation: Generation

@type_check_only
class SupportOut(TypedDict):
    cleanses: int
    cleanses_self: int
    strips: int
    strips_duration_ms: int
    resurrects: int

@type_check_only
class HitStats(TypedDict):
    crit_count: int
    crit_damage: int
    flank_count: int
    glance_count: int
    moving_count: int
    connected_count: int
    connected_damage: int
    direct_count: int
    direct_damage: int
    condition_count: int
    condition_damage: int
    critable_direct_count: int
    against_downed_count: int
    against_downed_damage: int
    life_leech_count: int
    life_leech_damage: int
    above90_power_count: int
    above90_power_damage: int
    above90_condition_count: int
    above90_condition_damage: int

@type_check_only
class Aftercast(TypedDict):
    saved_count: int
    saved_ms: int
    wasted_count: int
    wasted_ms: int

@type_check_only
class Defenses(TypedDict):
    blocked_count: int
    evaded_count: int
    dodge_count: int
    missed_count: int
    interrupted_count: int
    invulned_count: int
    strike_count: int
    strike_damage: int
    power_count: int
    power_damage: int
    condition_count: int
    condition_damage: int
    life_leech_count: int
    life_leech_damage: int
    barrier_count: int
    barrier_damage: int
    breakbar_count: int
    breakbar_damage: int
    received_cc_count: int
    received_cc_duration_ms: int
    boon_strips_taken: int
    boon_strips_taken_duration_ms: int

@type_check_only
class Player(TypedDict):
    account: str
    character: str
    profession: str
    elite_spec: str
    team: str
    subgroup: int
    in_squad: bool
    commander: bool
    marker: NotRequired[str]
    commander_tag: NotRequired[CommanderTag]
    guild_id: NotRequired[str]
    damage: DamageOut
    downs_dealt: int
    kills_dealt: int
    downs_taken: int
    deaths: int
    damage_taken: int
    cc: CcOut
    downs_contribution: Contribution
    downed_by: Contribution
    boons: List[BoonOut]
    per_target: NotRequired[List[dict[str, Any]]]
    support: SupportOut
    healing: NotRequired[dict[str, Any]]
    skill_damage: NotRequired[dict[str, Any]]
    per_second: NotRequired[dict[str, Any]]
    dps_targets: NotRequired[List[dict[str, Any]]]
    hit_stats: HitStats
    aftercast: Aftercast
    defenses: Defenses
    rotation: NotRequired[List[dict[str, Any]]]
    damage_mods: NotRequired[dict[str, Any]]

@type_check_only
class Enemy(TypedDict):
    id: int
    name: str
    team: str
    is_player: bool
    marker: NotRequired[str]
    profession: NotRequired[str]
    elite_spec: NotRequired[str]

@type_check_only
class Report(TypedDict):
    schema_version: str
    tessar_version: str
    encounter: Encounter
    players: List[Player]
    enemies: List[Enemy]
    timeline: Timeline
    warnings: NotRequired[List[str]]
    replay: NotRequired[dict[str, Any]]
    missiles: NotRequired[dict[str, Any]]
    skill_map: dict[str, SkillInfo]
    damage_mod_map: NotRequired[dict[str, Any]]

def parse_file(
    path: str,
    replay: bool = False,
    skill_damage: bool = False,
    timeseries: bool = False,
    missiles: bool = False,
    rotation: bool = False,
    modifiers: bool = False,
) -> Report:
    """Parse the log at `path` and return its Report."""

def parse_bytes(
    data: bytes,
    replay: bool = False,
    skill_damage: bool = False,
    timeseries: bool = False,
    missiles: bool = False,
    rotation: bool = False,
    modifiers: bool = False,
) -> Report:
    """Parse a log held in `data` and return its Report."""

def parse_file_ei(
    path: str,
    *,
    replay: bool = False,
    skill_damage: bool = False,
    timeseries: bool = False,
    missiles: bool = False,
    rotation: bool = False,
    modifiers: bool = False,
) -> dict[str, Any]:
    """Parse the log at `path` and return the analysis in the Elite Insights JSON layout."""

def anonymize_file(in_path: str, out_path: str) -> int:
    """Rename every player of the log at `in_path`, wipe guilds, and write a .zevtc to `out_path`."""
