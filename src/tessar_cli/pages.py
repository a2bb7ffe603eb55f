"""What the HTML pages share: their template engine and the teams' colours."""

from jinja2 import Environment, PackageLoader, select_autoescape

TEAM_COLOURS = {"red": "#d9534f", "green": "#3fa34d", "blue": "#3a78c9"}


def template(name, **filters):
    """A template of the package's templates folder, with these extra filters; every value is
    HTML-escaped unless marked safe."""
    env = Environment(loader=PackageLoader("tessar_cli"), autoescape=select_autoescape(default=True),
                      trim_blocks=True, lstrip_blocks=True)
    env.filters.update(filters)
    return env.get_template(name)
