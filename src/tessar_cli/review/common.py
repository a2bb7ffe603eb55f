"""What every part of the review reads the same way: who a player is, who is in the squad, how long
each player was in the fight, and the boons it looks at."""

# The boons the review and the night summary show, by the Report's boon names. Superspeed is not
# among the boons the Report tracks, so it has no figure here.
BOONS = ("Stability", "Aegis", "Protection", "Resistance", "Resolution", "Quickness", "Alacrity", "Might", "Fury",
         "Vigor")
STACKED_BOONS = frozenset({"Might", "Stability"})  # counted in stacks, not in presence
MAX_STACKS = 25  # the most stacks of Might or Stability one player carries


def account_name(player):
    """The account without the log's leading colon (":Name.1234" is shown as "Name.1234"); a player
    whose log carries no account is known by its character name."""
    return player["account"].lstrip(":") or player["character"]


def squad_positions(report):
    """Positions in the Report's `players` of the squad's players."""
    return [i for i, p in enumerate(report["players"]) if p["in_squad"]]


def window_s(report):
    """The fight window in seconds that the Report's uptimes and generation are shares of (at
    least one millisecond, as the module divides)."""
    return max(1, report["encounter"]["duration_ms"]) / 1000


def presence_s(report, timelines):
    """Seconds each player (by position) was in the fight: from its first to its last event, as the
    EI document's activity records give them; the whole fight for every player without them."""
    duration = report["encounter"]["duration_ms"]
    if timelines is None:
        return [duration / 1000] * len(report["players"])
    return [min(duration, max(0, t["end_ms"] - t["start_ms"])) / 1000 for t in timelines]


def boon_entries(player):
    return {b["name"]: b for b in player["boons"]}
