"""The goals file (bench/goals.json) and each goal's verdict on one run.

The file holds {"goals": [ROW, ...]}, shown on the page in that order; each ROW has a "goal"
(its name), one target "at most" or "at least", a "figure" (FIGURES), optionally a "bound"
(bounds.RULES) and a list "keys" or "threads" that makes one goal per value.
docs/benchmarks-notes.md describes the fields for whoever edits the file.
"""
import math
import re

from .markdown import fmt_cv, fmt_num
from .run import CALLGRIND, Stat, counter, per_key_ns, ratio

# The programs whose figures a goal may use: the time of a benchmark is per key where it
# counts keys (bench_containers), else per call.
PROGRAMS = ("bench_assert_filter", "bench_containers")
# Each kind of figure with the names it takes: required, then optional.
FIGURES = {"time": (("program", "time"), ("over",)),
           "counter": (("program", "counter", "of"), ("over",)),
           "instructions": (("instructions",), ()),
           "scaling": (("program", "scaling"), ())}


class GoalsError(Exception):
    pass


class Goal:
    """One goal of the file, with its "keys" or "threads" value put in."""

    def __init__(self, row, keys=None, threads=None):
        values = {name: v for name, v in (("keys", keys), ("threads", threads)) if v is not None}
        self.name = row["goal"].format(**values)
        self.at_most = "at most" in row
        self.target = row["at most"] if self.at_most else row["at least"]
        self.figure = {name: text.format(**values) for name, text in row["figure"].items()}
        self.kind = next(kind for kind in FIGURES if kind in self.figure)
        self.bound = row.get("bound", "")
        self.keys, self.threads = keys, threads


def read(doc, bounds):
    """The goals of the file's document, every row checked first; bounds: bounds.RULES."""
    rows = doc.get("goals") if isinstance(doc, dict) else None
    if not isinstance(rows, list):
        raise GoalsError('no list "goals"')
    goals = []
    for i, row in enumerate(rows, 1):
        named = isinstance(row, dict) and "goal" in row
        where = f"goal {i}" + (f" ({row['goal']!r})" if named else "")
        problem = check(row, bounds)
        if problem:
            raise GoalsError(f"{where}: {problem}")
        try:
            if "keys" in row:
                goals += [Goal(row, keys=n) for n in row["keys"]]
            elif "threads" in row:
                goals += [Goal(row, threads=k) for k in row["threads"]]
            else:
                goals.append(Goal(row))
        except (KeyError, IndexError, ValueError, TypeError) as e:
            raise GoalsError(f"{where}: a name asks for what the row does not give: {e}") from None
    return goals


def check(row, bounds):
    """What is wrong with one row of the file, or None."""
    if not isinstance(row, dict) or not isinstance(row.get("goal"), str):
        return 'not an object with a text "goal"'
    targets = [row[key] for key in ("at most", "at least") if key in row]
    if len(targets) != 1 or type(targets[0]) not in (int, float):
        return 'needs one number "at most" or "at least"'
    figure = row["figure"] if isinstance(row.get("figure"), dict) else {}
    kinds = [kind for kind in FIGURES if kind in figure]
    if len(kinds) != 1:
        return f'needs a "figure" with one of {", ".join(FIGURES)}'
    required, optional = FIGURES[kinds[0]]
    names = set(required) <= set(figure) <= set(required + optional)
    if not names or not all(isinstance(v, str) for v in figure.values()):
        also = f", and maybe {', '.join(optional)}" if optional else ""
        return f"a {kinds[0]} figure takes the texts {', '.join(required)}{also}"
    if figure.get("program", PROGRAMS[0]) not in PROGRAMS:
        return f'unknown program {figure["program"]!r} (known: {", ".join(PROGRAMS)})'
    if "bound" in row and (not isinstance(row["bound"], str) or row["bound"] not in bounds):
        return f'unknown bound {row["bound"]!r} (known: {", ".join(bounds)})'
    values = [key for key in ("keys", "threads") if key in row]
    lists = [row[key] for key in values]
    if len(values) > 1 or any(not isinstance(v, list) or not v or
                              any(type(n) is not int for n in v) for v in lists):
        return 'takes one list of whole numbers "keys" or "threads", or neither'
    if kinds[0] == "scaling" and values != ["threads"]:
        return 'a scaling figure needs "threads"'
    lacking = [name for name in (bounds[row["bound"]][1] if "bound" in row else ())
               if name not in figure and name not in values]
    if lacking:
        return f'the bound {row["bound"]!r} needs {", ".join(lacking)}'
    return None


def figure_of(goal, run):
    """(the run's figure for the goal, or None; the page's "from" column)."""
    f = goal.figure
    if goal.kind == "instructions":
        case = run.cases.get(f["instructions"])
        return (Stat([case["per_call"]]) if case else None), CALLGRIND
    results = run.af if f["program"] == "bench_assert_filter" else run.ct
    if goal.kind == "scaling":
        throughput = {}
        pattern = re.escape(f["scaling"]) + r"/.*threads:(\d+)$"
        for name in results.names():
            match = re.match(pattern, name)
            if match:
                throughput[int(match.group(1))] = results.stat(name, counter("items_per_second"))
        k, share = goal.threads, None
        scaling = ratio(throughput.get(k), throughput.get(1))
        if scaling:
            share = Stat([scaling.median / k])
            share.cv = scaling.cv
        if share or not throughput:
            return share, f["program"]
        return None, f"not run: at most {max(throughput)} threads here"
    if goal.kind == "time":
        value, name, note = per_key_ns, f["time"], f["program"]
    else:
        value, name, note = counter(f["counter"]), f["of"], f["program"] + ", counted"
    figure = results.stat(name, value)
    if "over" in f:
        figure = ratio(figure, results.stat(f["over"], value))
    return figure, note


def verdict(goal, run):
    """The goal's entry of goals.json: its figure on this run and whether it is met."""
    figure, note = figure_of(goal, run)
    target = goal.target
    if figure is None or not figure.known:
        verdict, shown = "not measured", "-"
    else:
        met = figure.median <= target if goal.at_most else figure.median >= target
        verdict = "met" if met else "missed"
        shown = f"{figure.median:.2f}" if abs(figure.median) < 100 else fmt_num(figure.median)
        shown += fmt_cv(figure)
        # Within one cv of the target: another run may well decide otherwise.
        if not math.isnan(figure.cv) and abs(figure.median - target) < figure.cv * figure.median:
            verdict += " (within the spread)"
    return {"goal": goal.name, "target": target, "at_most": goal.at_most,
            "value": None if figure is None or not figure.known else figure.median,
            "cv": None if figure is None or math.isnan(figure.cv) else figure.cv,
            "figure": shown, "verdict": verdict, "note": note, "bound": goal.bound,
            "keys": goal.keys}
