"""A night's review: the fights' reviews combined."""

from .allies import combine_allies
from .bombs import WORST, kill_share
from .distance import combine_distance, death_counts, distance_view
from .enemies import combine_enemy_teams
from .fight import fight_view
from .parties import combine_parties, party_view
from .roles import ROLE_RULES, night_roles, ranking_rule, role_boards


def night_review(records, accounts, labels, top, min_share):
    """The review of a night from its fight records (each with its `review`), in the night's order,
    and the night summary's account rows and its figures' labels by key. `fights` holds each fight's
    view, in the same order."""
    if not 0 <= min_share <= 1:
        raise ValueError(f"min_share must be within 0 and 1, got {min_share}")
    reviews = [r["review"] for r in records]
    seconds = [r["duration_ms"] / 1000 for r in records]
    roles = night_roles(zip(seconds, (r["roles"] for r in reviews)))
    distance_players, deaths = combine_distance(r["distance"] for r in reviews)
    teams, groups = combine_enemy_teams(r["enemy_teams"] for r in reviews)
    bombs = [r["bombs"] for r in reviews]
    worst = sorted(({"fight": i, **w} for i, b in enumerate(bombs) for w in b["windows"] or ()),
                   key=lambda w: (-w["damage"], w["fight"], w["time_ms"]))[:WORST]
    # Fights without per-target blocks do not know their kills of enemy players: left out of both.
    finishing = [b for b in bombs if b["squad_kills"] is not None]
    totals = {"enemy_downs": sum(b["enemy_downs"] for b in finishing),
              "squad_kills": sum(b["squad_kills"] for b in finishing)}
    return {
        "min_share": min_share,
        "role_rules": [{"role": r.role, "measure": r.measure, "unit": r.unit, "at_least": r.at_least}
                       for r in ROLE_RULES],
        "roles": roles,
        "ranking_rule": ranking_rule(min_share),
        "role_boards": role_boards(accounts, roles, sum(seconds), labels, top, min_share),
        "parties": [party_view(p) for p in combine_parties(r["parties"] for r in reviews)],
        "distance": {
            "fights": sum(1 for r in reviews if r["distance"] is not None),
            "without_commander": [i for i, r in enumerate(reviews) if r["commander"] is None],
            "players": [distance_view(p) for p in distance_players],
            "deaths": deaths,
            "death_counts": death_counts(deaths),
        },
        "bombs": {"fights": sum(1 for b in bombs if b["windows"] is not None), "worst": worst, **totals,
                  "kill_share": kill_share(totals)},
        "enemies": {"teams": teams, "groups": groups},
        "allies": combine_allies(zip(seconds, (r["allies"] for r in reviews))),
        "fights": [fight_view(r) for r in reviews],
    }
