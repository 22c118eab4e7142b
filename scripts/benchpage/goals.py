"""The goals file (bench/goals.json) and each goal's verdict on one run. Its rows and their
fields are described in docs/benchmarks-notes.md, for whoever edits the file."""
import json
import math
import re
from pathlib import Path

from .bounds import RULES
from .page import cell, cell_ratio
from .run import CALLGRIND, Stat, per_key_ns, ratio

# The programs whose figures a goal may use: the time of a benchmark is per key where it
# counts keys (bench_containers), else per call.
PROGRAMS = ("bench_assert_filter", "bench_containers")
# Each kind of figure with the names it takes: required, then optional.
FIGURES = {"time": (("program", "time"), ("over",)),
           "counter": (("program", "counter", "of"), ("over",)),
           "instructions": (("instructions",), ("over",)),
           "scaling": (("program", "scaling"), ())}


class Goal:
    """One goal of the file, with its "keys" or "threads" value put in."""

    def __init__(self, row, size, value):
        values = {} if value is None else {size: value}
        self.name = row["goal"].format(**values)
        self.at_most = "at most" in row
        self.target = row["at most" if self.at_most else "at least"]
        self.figure = {name: text.format(**values) for name, text in row["figure"].items()}
        self.kind = next(kind for kind in FIGURES if kind in self.figure)
        self.bound = row.get("bound", "")
        self.keys, self.threads = values.get("keys"), values.get("threads")


def read(path):
    """The goals of the file; a ValueError names the first bad row and what is wrong."""
    doc = json.loads(Path(path).read_text(encoding="utf-8"))
    rows = doc.get("goals") if isinstance(doc, dict) else None
    if not isinstance(rows, list):
        raise ValueError('no list "goals"')
    goals = []
    for i, row in enumerate(rows, 1):
        named = isinstance(row, dict) and "goal" in row
        where = f"goal {i}" + (f" ({row['goal']!r})" if named else "")
        try:
            check(row)
            size = "keys" if "keys" in row else "threads"
            goals += [Goal(row, size, n) for n in row.get(size, [None])]
        except ValueError as e:
            raise ValueError(f"{where}: {e}") from None
        except (KeyError, IndexError, TypeError, AttributeError) as e:
            raise ValueError(f"{where}: a name asks for what the row does not give: {e}") from None
    return goals


def check(row):
    """Raises a ValueError saying what is wrong with one row of the file."""
    def need(ok, problem):
        if not ok:
            raise ValueError(problem)

    need(isinstance(row, dict) and isinstance(row.get("goal"), str),
         'not an object with a text "goal"')
    targets = [row[key] for key in ("at most", "at least") if key in row]
    need(len(targets) == 1 and type(targets[0]) in (int, float),
         'needs one number "at most" or "at least"')
    figure = row["figure"] if isinstance(row.get("figure"), dict) else {}
    kinds = [kind for kind in FIGURES if kind in figure]
    need(len(kinds) == 1, f'needs a "figure" with one of {", ".join(FIGURES)}')
    required, optional = FIGURES[kinds[0]]
    need(set(required) <= set(figure) <= set(required + optional) and
         all(isinstance(v, str) for v in figure.values()),
         f"a {kinds[0]} figure takes the texts {', '.join(required)}" +
         (f", and maybe {', '.join(optional)}" if optional else ""))
    need(figure.get("program", PROGRAMS[0]) in PROGRAMS,
         f'unknown program {figure.get("program")!r} (known: {", ".join(PROGRAMS)})')
    bound = row.get("bound", "")
    need("bound" not in row or isinstance(bound, str) and bound in RULES,
         f'unknown bound {bound!r} (known: {", ".join(RULES)})')
    sizes = [key for key in ("keys", "threads") if key in row]
    need(len(sizes) < 2 and all(isinstance(row[key], list) and row[key] and
                                all(type(n) is int for n in row[key]) for key in sizes),
         'takes one list of whole numbers "keys" or "threads", or neither')
    need(kinds[0] != "scaling" or sizes == ["threads"], 'a scaling figure needs "threads"')
    lacking = [name for name in (RULES[bound][1] if bound else ())
               if name not in figure and name not in sizes]
    need(not lacking, f'the bound {bound!r} needs {", ".join(lacking)}')


def verdict(goal, run):
    """The goal's entry of goals.json: its figure on this run and whether it is met."""
    f = goal.figure
    results = run.af if f.get("program") == "bench_assert_filter" else run.ct
    if goal.kind == "instructions":
        cases = [run.cases.get(f[name]) for name in ("instructions", "over") if name in f]
        figure = Stat([case["per_call"] for case in cases[:1]]) if all(cases) else None
        if figure is not None and len(cases) == 2:
            figure = Stat([cases[0]["per_call"] / cases[1]["per_call"]])
        note = CALLGRIND
    elif goal.kind == "scaling":
        pattern = re.escape(f["scaling"]) + r"/.*threads:(\d+)$"
        throughput = {k: results.stat(name, "items_per_second")
                      for k, name in results.numbered(pattern).items()}
        scaling = ratio(throughput.get(goal.threads), throughput.get(1))
        figure = scaling and Stat([scaling.median / goal.threads], scaling.cv)
        note = (f["program"] if scaling or not throughput
                else f"not run: at most {max(throughput)} threads here")
    else:
        value, name = (per_key_ns, f["time"]) if goal.kind == "time" else (f["counter"], f["of"])
        figure = results.stat(name, value)
        if "over" in f:
            figure = ratio(figure, results.stat(f["over"], value))
        note = f["program"] + ("" if goal.kind == "time" else ", counted")
    known = figure is not None and figure.known
    verdict, shown = "not measured", "-"
    if known:
        met = figure.median <= goal.target if goal.at_most else figure.median >= goal.target
        verdict = "met" if met else "missed"
        shown = (cell_ratio if abs(figure.median) < 100 else cell)(figure)
        # Within one cv of the target: another run may well decide otherwise.
        if abs(figure.median - goal.target) < figure.cv * figure.median:
            verdict += " (within the spread)"
    return {"goal": goal.name, "target": goal.target, "at_most": goal.at_most,
            "value": figure.median if known else None,
            "cv": None if figure is None or math.isnan(figure.cv) else figure.cv,
            "figure": shown, "verdict": verdict, "note": note, "bound": goal.bound,
            "keys": goal.keys}
