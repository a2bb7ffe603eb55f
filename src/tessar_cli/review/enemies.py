"""The enemy's make-up: per enemy team colour, the enemy players seen, their professions and elite
specialisations, and the squad's damage to, downs of and kills of that team's players. A night
adds its fights up per team and groups its fights by the teams the squad met."""

from collections import Counter


def fight_enemy_teams(report, squad):
    """One dict per team with enemy players, by team name. Downs and kills per enemy come from the
    players' `per_target` blocks (the `skill_damage` flag); None without them."""
    enemies = {e["id"]: e for e in report["enemies"] if e["is_player"]}
    teams = {}
    for enemy in enemies.values():
        team = teams.setdefault(enemy["team"], {"team": enemy["team"], "players": 0, "specs": Counter(),
                                                "damage": 0, "downs": 0, "kills": 0})
        team["players"] += 1
        team["specs"][(enemy.get("profession", ""), enemy.get("elite_spec", ""))] += 1
    players = [report["players"][i] for i in squad]
    per_target = all("per_target" in p for p in players)
    for player in players:
        for hit in player["damage"]["per_enemy"]:
            if hit["enemy_id"] in enemies:
                teams[enemies[hit["enemy_id"]]["team"]]["damage"] += hit["total"]
        for target in player.get("per_target", ()):
            if target["enemy_id"] in enemies:
                team = teams[enemies[target["enemy_id"]]["team"]]
                team["downs"] += target["downed"]
                team["kills"] += target["killed"]
    return [dict(t, specs=_specs(t["specs"]), downs=t["downs"] if per_target else None,
                 kills=t["kills"] if per_target else None) for _, t in sorted(teams.items())]


def _specs(counter):
    """[profession, elite specialisation, count], most first, then by name."""
    return [[prof, elite, n] for (prof, elite), n in sorted(counter.items(), key=lambda kv: (-kv[1], kv[0]))]


def combine_enemy_teams(fight_team_lists):
    """The night per team (fights in which its players were seen, players seen summed over those
    fights, specialisations and the squad's figures summed) and the fights grouped by the set of
    teams met, each group with the positions of its fights in the night's list."""
    teams, groups = {}, {}
    for position, fight_teams in enumerate(fight_team_lists):
        for team in fight_teams:
            into = teams.setdefault(team["team"], {"team": team["team"], "fights": 0, "players": 0, "specs": Counter(),
                                                   "damage": 0, "downs": 0, "kills": 0})
            into["fights"] += 1
            for key in ("players", "damage", "downs", "kills"):
                # A fight parsed without per-target blocks leaves its team's downs and kills unknown.
                into[key] = None if into[key] is None or team[key] is None else into[key] + team[key]
            for prof, elite, n in team["specs"]:
                into["specs"][(prof, elite)] += n
        met = tuple(sorted(t["team"] for t in fight_teams))
        groups.setdefault(met, []).append(position)
    return ([dict(t, specs=_specs(t["specs"])) for _, t in sorted(teams.items())],
            [{"teams": list(met), "fights": fights} for met, fights in sorted(groups.items())])
