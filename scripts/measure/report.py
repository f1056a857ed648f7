# SPDX-License-Identifier: MIT
"""The tables the measurements print: fixed-width columns with a line of units under the
names ("-" for a figure there is none of), and the figures of several runs with their median."""
from . import stats


class Column:
    """A column: its name and unit over the figures, its width, and how a figure is written
    ("8.3f"; "s" for text). The first column of a table is written to the left."""

    def __init__(self, name, unit, width, form):
        self.name, self.unit, self.width, self.form = name, unit, width, form


def table(columns, rows):
    """Prints the names, the units and a line a row (each row a list of figures)."""
    def line(cells):
        return "".join(f"{cell:{'<' if i == 0 else '>'}{c.width}}"
                       for i, (c, cell) in enumerate(zip(columns, cells)))
    print(line([c.name for c in columns]))
    print(line([c.unit for c in columns]).rstrip())
    for row in rows:
        print(line(["-" if value is None else format(value, c.form)
                    for c, value in zip(columns, row)]))


def mib(kib):
    """KiB as MiB, or None for none."""
    return None if kib is None else kib / 1024


def marked(name, early):
    """A subject's name in its row: with a "!" when it ended before it was asked to (`early`,
    its exit code, is not None), whose figures are then "-"."""
    return name if early is None else name + "!"


def ended_early(codes):
    """A line under the table for each subject that ended early ({name: exit code})."""
    for name, code in codes.items():
        print(f"{name}! ended before the measurement did, with exit code {code}: "
              "no figures for it")


def markdown(header, rows):
    """A Markdown table: the names, the rule and a line a row, each cell already written."""
    print("| " + " | ".join(header) + " |\n" + "|---" * len(header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


def over_runs(heading, ratios, name_width=0):
    """A figure a run and their median, for each name: "NAME: 1.02 0.98  median 1.00"."""
    print(heading)
    for name, values in ratios.items():
        print(f"{name:>{name_width}}: " + " ".join(f"{v:.2f}" for v in values) +
              f"  median {stats.median(values):.2f}")


def repeat(runs, measure):
    """Runs measure(run) `runs` times, each after a heading when more than one: every ratio it
    returns, a list of one a run."""
    ratios = {}
    for run in range(runs):
        if runs > 1:
            print(f"== run {run + 1} of {runs}")
        for name, value in measure(run).items():
            ratios.setdefault(name, []).append(value)
    return ratios
