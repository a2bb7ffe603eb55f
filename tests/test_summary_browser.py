"""The night summary page and the replay page in a real headless Chromium: no script errors,
nothing asked of the network, the leaderboards, charts and the commander's review shown, the
replay marker moving. A screenshot of each page is kept under the test's temporary folder."""

import pytest

from browser import Page, chromium_path
from cli_helpers import run_main
from reallogs import all_real_logs, real_log

pytestmark = pytest.mark.skipif(chromium_path() is None, reason="no Chromium installed (apt-get install chromium)")


def _offline(page):
    """Every URL the page asked for is the page itself or data it carries."""
    return [url for url in page.requests if not url.startswith(("file:", "data:"))]


def test_summary_page_shows_leaderboards_charts_and_sorts(tmp_path, capsys):
    pytest.importorskip("matplotlib", reason="the page's charts need matplotlib (a dependency of the package)")
    logs = all_real_logs()
    if not logs:
        pytest.skip("real logs not available")
    out = tmp_path / "night.html"
    assert run_main(capsys, ["summary", *logs, "-o", out, "-q"])[0] == 1
    with Page() as page:
        page.open(out)
        boards = page.evaluate("[...document.querySelectorAll('#leaderboards .leaderboard')]"
                               ".map(b => [b.querySelector('h3').textContent, b.querySelectorAll('tr').length])")
        charts = page.evaluate("[...document.querySelectorAll('.chart svg')].map(s => s.getBoundingClientRect().width)")
        bars = page.evaluate("document.querySelectorAll('.chart svg path, .chart svg rect').length")
        # Sorting the accounts by damage, largest first, puts the damage leader on top.
        leader = page.evaluate("document.querySelector('#leaderboards .leaderboard td.name').textContent")
        page.evaluate("[...document.querySelectorAll('#accounts th')].find(th => th.textContent === 'Damage').click()")
        first_row = page.evaluate("document.querySelector('#accounts tbody tr td').textContent")
        # The commander's review: role boards, a card per party, the distance chart and its tables,
        # each shown; sorting one of them by damage puts its largest first.
        sections = page.evaluate(
            "['#role-boards .leaderboard', '#parties .party', '#distance-chart svg', '.review-table table']"
            ".map(q => [...document.querySelectorAll(q)].filter(e => e.getBoundingClientRect().width > 100).length)")
        tables = page.evaluate("[...document.querySelectorAll('.review-table')].map(t => t.id)")
        cards = page.evaluate("document.querySelectorAll('#fights .fight').length")
        commanders = page.evaluate("[...document.querySelectorAll('#fights dt')]"
                                   ".filter(dt => dt.textContent === 'Commander').length")
        page.evaluate("[...document.querySelectorAll('#review-bombs th')].find(th => th.textContent === 'Damage')"
                      ".click()")
        bombs = page.evaluate("[...document.querySelectorAll('#review-bombs tbody tr')]"
                              ".map(r => Number(r.cells[2].dataset.v))")
        page.screenshot(tmp_path / "night.png")
        page.screenshot(tmp_path / "review.png", "#role-boards, #parties")
        assert page.errors == [] and _offline(page) == []
    assert boards[0] == ["Damage", 5]
    assert len(charts) >= 3 and min(charts) > 100 and bars > 20
    assert first_row == leader
    assert (tmp_path / "night.png").stat().st_size > 10_000
    assert all(sections) and sections[2] == 1
    assert {"review-distance", "review-bombs", "review-fight-review", "review-enemy-teams"} <= set(tables)
    assert commanders == cards >= 2  # every fight card names its commander (the WvW logs' fights)
    assert len(bombs) == 5 and bombs == sorted(bombs, reverse=True)
    assert (tmp_path / "review.png").stat().st_size > 5_000


def test_replay_page_plays_the_fight(tmp_path, capsys):
    log = real_log("wvw-20260430.zevtc")
    out = tmp_path / "replay.html"
    assert run_main(capsys, ["replay", log, "-o", out]) == (0, [])
    with Page() as page:
        page.open(out)
        canvas = "document.getElementById('map').toDataURL()"
        slider = "Number(document.getElementById('slider').value)"
        still = page.evaluate(canvas)
        page.evaluate("document.getElementById('play').click()")
        page.evaluate("new Promise(done => setTimeout(done, 1000))")
        moved, at = page.evaluate(canvas), page.evaluate(slider)
        page.evaluate("document.getElementById('play').click()")  # pause
        paused = page.evaluate(slider)
        page.evaluate("new Promise(done => setTimeout(done, 300))")
        page.screenshot(tmp_path / "replay.png")
        assert page.errors == [] and _offline(page) == []
        assert page.evaluate(slider) == paused
    assert at > 0 and moved != still
    assert (tmp_path / "replay.png").stat().st_size > 10_000
