"""Posting to Discord, against a local server that plays the webhook and checks every limit on
every request: a real fight's message, a night whose names are long and in CJK script, rate limits
waited out, and a webhook token that shows in no output."""

import copy
import datetime
import time

import pytest
import tessar
from cli_helpers import fight_bytes, run_main
from reallogs import real_log
from webhook_server import TOKEN, WEBHOOK_ID, FakeWebhook

from tessar_cli.discord import DiscordError, Webhook, fight_message, post_recap
from tessar_cli.night import FIGURES, GENERATION_BOONS, fight_record, night_summary
from tessar_cli.night.formats import render


def test_a_real_fight_is_posted_after_waiting_out_a_rate_limit():
    report = tessar.parse_file(str(real_log("wvw-20260430.zevtc")), skill_damage=True)
    squad = [p for p in report["players"] if p["in_squad"]]
    by_damage = sorted(squad, key=lambda p: (-p["damage"]["total"], p["account"]))
    record = fight_record(report, "night/20260430-201500.zevtc")
    enemy_players = {e["id"] for e in report["enemies"] if e["is_player"]}
    player_kills = sum(t["killed"] for p in squad for t in p["per_target"] if t["enemy_id"] in enemy_players)
    with FakeWebhook(throttle={1}, retry_after=0.4) as fake:
        Webhook(fake.url).post(fight_message(record))
    assert fake.problems == [] and fake.throttled == 1 and len(fake.messages) == 1
    assert fake.requests[1] - fake.requests[0] >= 0.4
    payload, files = fake.messages[0]
    assert files == {} and payload["allowed_mentions"] == {"parse": []}
    [embed] = payload["embeds"]
    # The fight's own start (the log's server time, shown in local time) wins over the file name's.
    start = datetime.datetime.fromtimestamp(report["encounter"]["start_unix"]).strftime("%H:%M")
    assert embed["title"] == f"{start} · Eternal Battlegrounds · 1m 34s"
    assert embed["description"].splitlines()[:2] == [
        f"**Squad {len(squad)}** vs Red 22",
        f"**{player_kills}** enemy players killed · **0** squad deaths"]
    assert [f["name"] for f in embed["fields"]] == ["Damage", "Down contribution", "Strips", "Cleanses",
                                                     "Stability generation"]
    leader = by_damage[0]
    assert embed["fields"][0]["value"].splitlines()[0] == \
        f"1. {leader['account'].lstrip(':')} · {leader['damage']['total']:,}"
    assert len(embed["fields"][0]["value"].splitlines()) == 3
    assert embed["footer"]["text"] == "20260430-201500.zevtc"


def cjk_name(i, length=40):
    return "".join(chr(0x4E00 + (i * length + k) % 20000) for k in range(length))


@pytest.fixture(scope="module")
def cjk_night():
    """Three fights of 30 players, each named with 40 CJK characters (120 bytes of UTF-8), each
    with a figure on every leaderboard: far more than one message holds."""
    base = fight_record(tessar.parse_bytes(fight_bytes()), "night/20260430-210000.zevtc")
    records = []
    for f in range(3):
        record = copy.deepcopy(base)
        record["start"] = f"2026-04-30 21:{f:02d}:00"
        record["players"] = [{"account": cjk_name(i), "character": cjk_name(i, 19), "profession": "Guardian",
                              "elite_spec": "Firebrand",
                              "figures": {fig.key: 1000 * (i + 1) + f for fig in FIGURES},
                              "generation": dict.fromkeys(GENERATION_BOONS, 0.1 * (i + 1))} for i in range(30)]
        records.append(record)
    return records


def test_long_cjk_names_are_cut_by_characters_and_the_lowest_entries_dropped(cjk_night):
    summary = night_summary(cjk_night, top=10)  # 24 leaderboards of 10: about twice what fits
    with FakeWebhook(throttle={2}, retry_after=0.2) as fake:
        webhook = Webhook(fake.url)
        webhook.post(fight_message(cjk_night[0]))
        post_recap(webhook, summary)
    assert fake.problems == [] and fake.throttled == 1 and len(fake.messages) == 2
    names = {cjk_name(i) for i in range(30)}
    (fight, _), (recap, files) = fake.messages
    assert set(files) == {"night-damage.png", "night.html"} and files["night-damage.png"][:8] == b"\x89PNG\r\n\x1a\n"
    assert recap["embeds"][0]["image"] == {"url": "attachment://night-damage.png"}
    for payload in (fight, recap):
        for field in payload["embeds"][0]["fields"]:
            lines = field["value"].splitlines()
            # Ranks run from 1 without a gap: only the lowest entries were dropped.
            assert [line.split(". ", 1)[0] for line in lines] == [str(r) for r in range(1, len(lines) + 1)]
            for line in lines:
                shown = line.split(". ", 1)[1].split(" · ")[0]
                assert len(shown) == 32 and shown.endswith("…") and any(n.startswith(shown[:-1]) for n in names)
    fields = recap["embeds"][0]["fields"]
    kept = [len(f["value"].splitlines()) for f in fields]
    assert fields[0]["name"] == "Damage" and len(fields) <= 25 and max(kept) - min(kept) <= 1
    assert sum(len(f["name"]) + len(f["value"]) for f in fields) > 5000  # dropped no more than it had to
    assert len(render(night_summary(cjk_night), "markdown").decode()) <= 2000


def test_the_webhook_token_shows_in_no_output(tmp_path, capsys, monkeypatch):
    log = tmp_path / "20260430-201500.zevtc"
    log.write_bytes(fight_bytes())
    out = tmp_path / "night.md"
    with FakeWebhook() as fake:
        ok = run_main(capsys, ["summary", log, "-o", out, "--discord", fake.url])
        monkeypatch.setenv("TESSAR_DISCORD_WEBHOOK", fake.url)
        from_env = run_main(capsys, ["summary", log, "-o", out, "-q", "--discord"])
        wrong = fake.url.replace(WEBHOOK_ID, "1")
        refused = run_main(capsys, ["summary", log, "-o", out, "-q", "--discord", wrong])
        with pytest.raises(DiscordError) as raised:
            Webhook(wrong).post({"content": "x"})
    assert ok[0] == from_env[0] == 0 and len(fake.messages) == 2 and fake.problems == []
    assert refused == (1, [f"tessar: cannot post to http://127.0.0.1:{fake.url.split(':')[2].split('/')[0]}"
                           f"/api/webhooks/1/***: Discord answered 404: Unknown Webhook"])
    assert TOKEN not in str(raised.value)
    for url in (f"http://discord.example/api/webhooks/1/{TOKEN}", f"https://discord.com/api/channels/{TOKEN}"):
        status, err = run_main(capsys, ["summary", log, "-q", "--discord", url])
        assert status == 2 and err and TOKEN not in "\n".join(err)
    assert TOKEN not in "\n".join(ok[1] + from_env[1] + refused[1]) + out.read_text("utf-8")


def test_a_long_rate_limit_or_a_dead_server_ends_in_an_error_not_a_hang():
    with FakeWebhook(answer=(429, {"retry_after": 3600.0, "global": True})) as fake:
        started = time.monotonic()
        with pytest.raises(DiscordError, match="wait 3600 s"):
            Webhook(fake.url, longest_wait=60).post({"content": "x"})
    assert time.monotonic() - started < 5
    with FakeWebhook() as fake:
        url = fake.url
    with pytest.raises(DiscordError, match="cannot reach Discord") as raised:
        Webhook(url, timeout=2, attempts=2).post({"content": "x"})
    assert TOKEN not in str(raised.value)


def test_a_posted_fight_as_the_chat_shows_it(tmp_path):
    """The message as it arrived, drawn by a small page in a real browser; the screenshot is kept
    under the test's temporary folder (README shows one of an anonymized log)."""
    from browser import Page, chromium_path
    from discord_view import message_page

    if chromium_path() is None:
        pytest.skip("no Chromium installed (apt-get install chromium)")
    log = tmp_path / "20260430-201500.zevtc"
    tessar.anonymize_file(str(real_log("wvw-20260430.zevtc")), str(log))
    with FakeWebhook() as fake:
        Webhook(fake.url).post(fight_message(fight_record(tessar.parse_file(str(log)), log)))
    (tmp_path / "message.html").write_text(message_page(*fake.messages[0]), "utf-8")
    with Page(width=700, height=500) as page:
        page.open(tmp_path / "message.html")
        names = page.evaluate("[...document.querySelectorAll('.field .name')].map(n => n.textContent)")
        first = page.evaluate("document.querySelector('.field .value').textContent")
        page.screenshot(tmp_path / "discord-fight.png")
        assert page.errors == []
    assert names[0] == "Damage" and first.startswith("1. Anon")
