"""One fight counted once. A night's folder may hold a log twice (copied under a second name), and
two squad members who both record a fight leave two logs of it; either would be summed twice."""

import hashlib

from ..logfiles import fight_start

# Two recordings of one fight start this close together (their recorders pressed no key: the
# recording starts when the fight does, give or take the server's and the add-on's timing).
SAME_START_S = 10


def content_hash(data_or_path):
    """The SHA-256 of a log file's bytes, as hexadecimal text; `data_or_path` is the bytes or the
    file's path."""
    if isinstance(data_or_path, (bytes, bytearray, memoryview)):
        return hashlib.sha256(data_or_path).hexdigest()
    digest = hashlib.sha256()
    with open(data_or_path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def one_per_fight(records):
    """(kept, set_aside): the `fight_record`s with each fight once.

    Logs with the same content (`content_hash`) are one fight; so are logs of the same map that
    start within 10 s of each other (`start_unix`, else the file name's time) and whose squads share
    most accounts (more than half of the smaller squad's). Of each fight the longest recording is
    kept, of equally long ones the first by source. Each set-aside entry names the file (`source`,
    `log`), why (`reason`: "same content" or "same fight") and the kept file it repeats
    (`duplicate_of`, `duplicate_of_log`). Both lists keep the records' order.
    """
    records = list(records)
    parent = list(range(len(records)))

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    def join(i, j):
        parent[root(j)] = root(i)

    first_with_hash = {}
    for i, record in enumerate(records):
        digest = record.get("content_hash")
        if digest:
            join(first_with_hash.setdefault(digest, i), i)
    timed = sorted((start, i) for i, r in enumerate(records)
                   if (start := fight_start(r.get("start_unix"), r.get("log", ""))) is not None)
    for n, (start, i) in enumerate(timed):
        for later, j in timed[n + 1:]:
            if (later - start).total_seconds() > SAME_START_S:
                break
            if _same_fight(records[i], records[j]):
                join(i, j)

    groups = {}
    for i in range(len(records)):
        groups.setdefault(root(i), []).append(i)
    keeper = {}
    for members in groups.values():
        best = min(members, key=lambda i: (-records[i]["duration_ms"], records[i]["source"]))
        for i in members:
            keeper[i] = best
    kept, set_aside = [], []
    for i, record in enumerate(records):
        best = records[keeper[i]]
        if keeper[i] == i:
            kept.append(record)
            continue
        same_content = record.get("content_hash") and record.get("content_hash") == best.get("content_hash")
        set_aside.append({"source": record["source"], "log": record["log"],
                          "reason": "same content" if same_content else "same fight",
                          "duplicate_of": best["source"], "duplicate_of_log": best["log"]})
    return kept, set_aside


def _same_fight(a, b):
    if a["map"] != b["map"]:
        return False
    squad_a = {p["account"] for p in a["players"]}
    squad_b = {p["account"] for p in b["players"]}
    return 2 * len(squad_a & squad_b) > min(len(squad_a), len(squad_b))
