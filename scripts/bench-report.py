#!/usr/bin/env python3
"""Turns one run of scripts/bench into the benchmark page, its plot's data and script,
and the goal verdicts.

usage: scripts/bench-report.py [--goals FILE] RESULTS_DIR PAGE PLOT_PNG
       scripts/bench-report.py --help

RESULTS_DIR holds the run's files, each optional: run.json (what scripts/bench records
about the run and the machine), assert_filter.json, processes/*.json, containers.json,
containers-large.json, fastbins-off.json (the 16-key builds and appends again without
glibc's fastbins), vqroot.json (Google Benchmark's --benchmark_out with every repetition),
instructions.json and instructions-build.json (scripts/bench-callgrind.py; the second
per key added to a set of 100,000) and layout.json (bench_layout: the string's
inline room, the key, the entry and the standard node). The goals and their targets are
read from FILE (default: bench/goals.json; docs/benchmarks-notes.md says how to change
one). Written: PAGE (Markdown, figures only: the hand-written explanation is
docs/benchmarks-notes.md), and into RESULTS_DIR goals.json (every goal with its figure and
verdict, and whether the run was noisy), plot.gp and its data, from which gnuplot draws
PLOT_PNG. For every goal the run misses, the page names the figure of the same run that
bounds it.

Every median is shown with its spread: the coefficient of variation (cv) over the
repetitions; a ratio's cv is the two cvs added in quadrature. A run in which any timed
figure has a cv above 5 % is marked noisy. Only the standard library is used.
"""
import json
import os
import sys

# Importing the package beside this script leaves no __pycache__ in the source tree.
sys.dont_write_bytecode = True
from benchpage import bounds, goals, page
from benchpage.run import Run

GOALS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "bench", "goals.json")


def fail(message, status):
    print(f"bench-report.py: {message}", file=sys.stderr)
    return status


def main(args):
    if args and args[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    goals_file = os.path.normpath(GOALS)
    if args and args[0].startswith("--goals="):
        goals_file, args = args[0].split("=", 1)[1], args[1:]
    elif len(args) >= 2 and args[0] == "--goals":
        goals_file, args = args[1], args[2:]
    if len(args) != 3 or any(a.startswith("-") for a in args):
        return fail("usage: bench-report.py [--goals FILE] RESULTS_DIR PAGE PLOT_PNG "
                    "(see --help)", 2)
    results, page_file, png = args
    if not os.path.isdir(results):
        return fail(f"no results folder {results}", 1)
    try:
        with open(goals_file, encoding="utf-8") as f:
            doc = json.load(f)
        all_goals = goals.read(doc, bounds.RULES)
    except (OSError, ValueError, goals.GoalsError) as e:
        return fail(f"{goals_file}: {e}", 1)

    run = Run(results)
    verdicts = [goals.verdict(goal, run) for goal in all_goals]
    noisy = page.write(run, all_goals, verdicts, page_file, png)
    with open(os.path.join(results, "goals.json"), "w", encoding="utf-8") as f:
        json.dump({"noisy": noisy, "goals": verdicts}, f, indent=1)
    with open(os.path.join(results, "plot.gp"), "w", encoding="utf-8") as f:
        f.write(page.gnuplot_script(results, png))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
