"""Parties: each squad subgroup's members, their time in the fight, how well the party kept its boons
up and who gave the party most of each.

A party's uptime weighs each member by its own time in the fight: the seconds its members carried
a boon (stack-seconds for Might and Stability) over the seconds they were there, so a member who
left halfway neither halves the party's figure nor counts for the half he missed. What a member
gave the party is what it gave itself plus what it gave its subgroup mates, in the same seconds,
from the Report's generation (shares of the fight window averaged over the recipients).

A fight's parties are kept as sums (seconds), so that a night's parties are their sums and both
are read by `party_view`.
"""

from collections import Counter

from .common import BOONS, MAX_STACKS, STACKED_BOONS, account_name, boon_entries, window_s


def fight_parties(report, presence):
    """The squad's parties of one fight: one dict per subgroup, in subgroup order."""
    players = report["players"]
    window = window_s(report)
    # The Report averages group generation over the other players of the subgroup, squad flag or not.
    subgroup_sizes = Counter(p["subgroup"] for p in players if p["subgroup"])
    parties = {}
    for i, player in enumerate(players):
        if player["in_squad"] and player["subgroup"]:
            parties.setdefault(player["subgroup"], []).append(i)
    out = []
    for subgroup in sorted(parties):
        members = parties[subgroup]
        mates = subgroup_sizes[subgroup] - 1
        entries = {i: boon_entries(players[i]) for i in members}
        boons = {}
        for boon in BOONS:
            stacked = boon in STACKED_BOONS
            carried, given = 0.0, {}
            for i in members:
                entry = entries[i][boon]
                level = entry.get("avg_stacks", 0.0) if stacked else entry["presence_pct"] / 100
                # No member carries a boon longer than it was there, whatever its activity says.
                carried += min(level * window, (MAX_STACKS if stacked else 1) * presence[i])
                generation = entry["generation"]
                amount = (generation["self_pct"] + generation["group_pct"] * mates) * window / (1 if stacked else 100)
                if amount > 0:
                    given[account_name(players[i])] = round(amount, 3)
            boons[boon] = {"carried_s": round(carried, 3), "given_s": given}
        out.append({"subgroup": subgroup,
                    "members": [{"account": account_name(players[i]), "time_s": presence[i]} for i in members],
                    "boons": boons})
    return out


def combine_parties(fight_parties_lists):
    """The night's parties: each subgroup's members, times and boon seconds summed over the fights."""
    night = {}
    for parties in fight_parties_lists:
        for party in parties:
            into = night.setdefault(party["subgroup"], {"subgroup": party["subgroup"], "members": {},
                                                        "boons": {b: {"carried_s": 0.0, "given_s": {}} for b in BOONS}})
            for member in party["members"]:
                into["members"][member["account"]] = into["members"].get(member["account"], 0.0) + member["time_s"]
            for boon, sums in party["boons"].items():
                target = into["boons"][boon]
                target["carried_s"] += sums["carried_s"]
                for account, seconds in sums["given_s"].items():
                    target["given_s"][account] = target["given_s"].get(account, 0.0) + seconds
    return [{**p, "members": [{"account": a, "time_s": s} for a, s in p["members"].items()]}
            for _, p in sorted(night.items())]


def party_view(party):
    """What a party's sums show: its members' time, and per boon the uptime (a share of the members'
    time; average stacks for Might and Stability), the member who gave the party most of it and what
    that member gave, in the same unit. Ties go to the account name in alphabetical order."""
    time_s = sum(m["time_s"] for m in party["members"])
    boons = []
    for boon in BOONS:
        sums = party["boons"][boon]
        top = min(sums["given_s"].items(), key=lambda kv: (-kv[1], kv[0]), default=None)
        boons.append({"boon": boon,
                      "uptime": sums["carried_s"] / time_s if time_s else None,
                      "top": top[0] if top else None,
                      "top_given": top[1] / time_s if top and time_s else None})
    members = sorted(party["members"], key=lambda m: (-m["time_s"], m["account"]))
    return {"subgroup": party["subgroup"], "members": members, "time_s": time_s, "boons": boons}
