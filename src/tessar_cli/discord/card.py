"""The night's main chart, the damage leaders, as a PNG card that a chat shows inline."""

import io
import logging
import warnings

from ..night import html

# Names in Chinese, Japanese or Korean script need a font with those glyphs; matplotlib falls back
# glyph by glyph along this list, using those of these fonts that are installed.
_FALLBACK_FONTS = ("Noto Sans CJK JP", "Noto Sans CJK SC", "Source Han Sans", "WenQuanYi Zen Hei",
                   "Microsoft YaHei", "Yu Gothic", "Malgun Gothic", "MS Gothic", "SimHei", "PingFang SC",
                   "Hiragino Sans", "Apple SD Gothic Neo")


def damage_card(summary):
    """PNG bytes of the damage leaders' bars, or None when nobody did damage."""
    plt = html.pyplot()
    from matplotlib import font_manager

    installed = {font.name for font in font_manager.fontManager.ttflist}
    families = ["DejaVu Sans", *(f for f in _FALLBACK_FONTS if f in installed)]
    # A glyph that no installed font has is drawn as a box, and a fallback font without the exact
    # weight is used at the nearest: neither is reason to write to the user's terminal.
    fonts_log = logging.getLogger("matplotlib.font_manager")
    level = fonts_log.level
    fonts_log.setLevel(logging.ERROR)
    try:
        with plt.rc_context({"font.family": families, "font.size": 10}), warnings.catch_warnings():
            warnings.filterwarnings("ignore", message="Glyph .* missing from")
            fig = html.bars_figure(plt, summary, "damage", "Damage")
            if fig is None:
                return None
            out = io.BytesIO()
            try:
                fig.savefig(out, format="png", dpi=150, facecolor="white", metadata={"Software": None})
            finally:
                plt.close(fig)
    finally:
        fonts_log.setLevel(level)
    return out.getvalue()
