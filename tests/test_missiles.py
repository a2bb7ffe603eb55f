"""Missiles: each one followed from creation to removal, counted per player and for the squad."""

import tessar
from builder import SC, Log

GREEN, RED = 2767, 707
ME, MATE, FOE, PET = 0x10, 0x11, 0x20, 0x40


def create(time, owner, mid):
    return dict(time=time, is_statechange=SC.MISSILE_CREATE, src_agent=owner, pad=mid)


def launch(time, mid, target, flanking=0):
    return dict(time=time, is_statechange=SC.MISSILE_LAUNCH, dst_agent=target, pad=mid, is_flanking=flanking)


def remove(time, mid, hit):
    return dict(time=time, is_statechange=SC.MISSILE_REMOVE, pad=mid, is_flanking=int(hit))


def missiles(*events):
    """ME records beside MATE (green); FOE is a red enemy player; PET is ME's minion."""
    log = Log()
    log.player(ME, character="Me", account=":Me.1")
    log.player(MATE, character="Mate", account=":Mate.2")
    log.player(FOE, character="Foe", account=":Foe.3")
    log.npc(PET, name="Pet")
    for addr, team in ((ME, GREEN), (MATE, GREEN), (FOE, RED), (PET, GREEN)):
        log.event(time=0, is_statechange=SC.TEAM_CHANGE, src_agent=addr, value=team)
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    for e in events:
        log.event(**e)
    return tessar.parse_bytes(log.to_bytes(), missiles=True)["missiles"]


def counts(block):
    players = {p["account"]: (p["fired"], p["hit"], p["denied"], p["reflected_at_self"]) for p in block["players"]}
    squad = block["squad"]
    return players, (squad["fired"], squad["hit"], squad["denied"], squad["incoming_fired"], squad["incoming_denied"])


def test_no_missiles_gives_a_zero_entry_per_player():
    block = missiles()
    assert block["players"] == [
        {"account": ":Me.1", "agent_addr": ME, "denied": 0, "fired": 0, "hit": 0, "reflected_at_self": 0},
        {"account": ":Mate.2", "agent_addr": MATE, "denied": 0, "fired": 0, "hit": 0, "reflected_at_self": 0}]
    assert block["squad"] == {"denied": 0, "fired": 0, "hit": 0, "incoming_denied": 0, "incoming_fired": 0}


def test_every_state_and_reflection():
    players, squad = counts(missiles(
        create(10, ME, 1), remove(20, 1, hit=True),                        # hit
        create(10, ME, 2), remove(20, 2, hit=False),                       # denied
        create(10, ME, 3), launch(15, 3, FOE),                             # pending: fired only
        create(10, MATE, 4), launch(15, 4, MATE), remove(30, 4, hit=False),  # reflected at its owner
        create(10, MATE, 5), launch(15, 5, MATE, flanking=1),              # relaunched, but flanking set
        create(10, ME, 6), remove(20, 6, hit=False), remove(25, 6, hit=True),  # the last removal wins
        create(10, PET, 7), remove(20, 7, hit=True),                       # a minion's: nobody's
        create(10, FOE, 8), launch(15, 8, ME), remove(20, 8, hit=False),   # incoming, denied
        create(10, FOE, 9), launch(15, 9, MATE), remove(20, 9, hit=True),  # incoming, hit
        create(10, FOE, 10), launch(15, 10, 0),                            # no target: not incoming
        launch(15, 99, ME), remove(20, 99, hit=True),                      # unknown ids are ignored
    ))
    assert players == {":Me.1": (4, 2, 1, 0), ":Mate.2": (2, 0, 1, 1)}
    assert squad == (6, 2, 2, 2, 1)


def test_a_reused_id_names_the_latest_missile():
    players, squad = counts(missiles(
        create(10, ME, 7), remove(20, 7, hit=True),
        create(30, MATE, 7), launch(35, 7, MATE), remove(40, 7, hit=False),
    ))
    # The first keeps its hit; the launch and removal after the second creation are the second's.
    assert players == {":Me.1": (1, 1, 0, 0), ":Mate.2": (1, 0, 1, 1)}
    assert squad == (2, 1, 1, 0, 0)


def test_missiles_only_with_their_flag():
    log = Log()
    log.player(ME, character="Me", account=":Me.1")
    log.event(time=0, is_statechange=SC.POV, src_agent=ME)
    assert "missiles" not in tessar.parse_bytes(log.to_bytes(), replay=True, modifiers=True)
