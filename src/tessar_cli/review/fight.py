"""One fight's review, as small plain data that JSON holds and a night's review combines, and the
view of it that the summary's formats show."""

from .allies import fight_allies
from .bombs import fight_bombs, kill_share
from .common import account_name, presence_s, squad_positions
from .distance import commander_position, death_counts, distance_view, fight_distance
from .enemies import fight_enemy_teams
from .parties import fight_parties, party_view
from .roles import fight_roles

# What the review reads: the Report with these flags, and the timelines (`player_timelines`) of the
# EI document of the same log parsed with EI_FLAGS.
REPORT_FLAGS = {"replay": True, "skill_damage": True}
EI_FLAGS = {"timeseries": True}


def fight_review(report, timelines=None):
    """The review of one fight's Report. `timelines` (from `player_timelines`) give the players' time
    in the fight, their Stability and their damage taken over time; without them every player counts
    the whole fight and there are no bomb windows. Without the replay there are no distances, downs
    or deaths; without the per-target blocks no downs and kills per enemy team."""
    players = report["players"]
    if timelines is not None and len(timelines) != len(players):
        raise ValueError(f"{len(timelines)} player timelines for {len(players)} players")
    squad = squad_positions(report)
    presence = presence_s(report, timelines)
    lead = commander_position(report)
    return {
        "commander": account_name(players[lead]) if lead is not None else None,
        "parties": fight_parties(report, presence),
        "distance": fight_distance(report, squad),
        "bombs": fight_bombs(report, squad, timelines),
        "enemy_teams": fight_enemy_teams(report, squad),
        "roles": fight_roles(report, squad, presence),
        "allies": fight_allies(report),
    }


def fight_view(review):
    """What one fight's review shows: its sums turned into uptimes, shares and ranges."""
    distance = review["distance"]
    return {
        **review,
        "parties": [party_view(p) for p in review["parties"]],
        "distance": distance and {"players": [distance_view(p) for p in distance["players"]],
                                  "deaths": distance["deaths"], "death_counts": death_counts(distance["deaths"])},
        "bombs": {**review["bombs"], "kill_share": kill_share(review["bombs"])},
    }
