"""The benchmark page of scripts/bench-report.py: run (reading a run), goals (the goals file
and the verdicts), bounds (what bounds the missed goals), page (the page and its plot)."""
