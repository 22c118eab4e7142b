#!/usr/bin/env python3
"""Turns one run of scripts/bench into the benchmark page, its plot's data and script,
and the goal verdicts.

RESULTS_DIR holds the run's files as scripts/bench writes them, each optional (listed in
docs/benchmarks-notes.md, which also explains the page). The goals and their targets are
read from FILE (default: bench/goals.json). Written: PAGE (Markdown, figures only), and
into RESULTS_DIR goals.json (every goal with its figure and verdict, and whether the run
was noisy), plot.gp and its data, from which gnuplot draws PLOT_PNG. Only the standard
library is used.
"""
import argparse
import json
import sys
from pathlib import Path

# Importing the package beside this script leaves no __pycache__ in the source tree.
sys.dont_write_bytecode = True
from benchpage import bounds, goals, page
from benchpage.run import Run

GOALS = Path(__file__).absolute().parent.parent / "bench" / "goals.json"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--goals", metavar="FILE", default=GOALS)
    for name in ("RESULTS_DIR", "PAGE", "PLOT_PNG"):
        parser.add_argument(name)
    args = parser.parse_args()
    results, png = args.RESULTS_DIR, args.PLOT_PNG
    if not Path(results).is_dir():
        parser.exit(1, f"bench-report.py: no results folder {results}\n")
    try:
        all_goals = goals.read(args.goals)
    except (OSError, ValueError) as e:
        parser.exit(1, f"bench-report.py: {args.goals}: {e}\n")

    run = Run(results)
    verdicts = [goals.verdict(goal, run) for goal in all_goals]
    missed = [goal for goal, v in zip(all_goals, verdicts) if v["verdict"].startswith("missed")]
    noisy = page.write(run, verdicts, bounds.rows(missed, run), args.PAGE, png)
    summary = json.dumps({"noisy": noisy, "goals": verdicts}, indent=1)
    Path(results, "goals.json").write_text(summary, encoding="utf-8")
    Path(results, "plot.gp").write_text(page.gnuplot_script(results, png), encoding="utf-8")


if __name__ == "__main__":
    main()
