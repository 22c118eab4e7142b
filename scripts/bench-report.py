#!/usr/bin/env python3
"""Turns one run of scripts/bench into the benchmark page, its plot's data and script,
and the goal verdicts.

usage: scripts/bench-report.py RESULTS_DIR PAGE PLOT_PNG
       scripts/bench-report.py --help

RESULTS_DIR holds the run's files, each optional: run.json (what scripts/bench records
about the run and the machine), assert_filter.json, processes/*.json, containers.json,
containers-large.json, fastbins-off.json (the 16-key builds and appends again without
glibc's fastbins), vqroot.json (Google Benchmark's --benchmark_out with every repetition),
instructions.json and instructions-build.json (scripts/bench-callgrind.py; the second
per key added to a set of 100,000) and layout.json (bench_layout: the string's
inline room, the key, the entry and the standard node). Written: PAGE (Markdown, figures
only: the hand-written explanation is docs/benchmarks-notes.md), and into RESULTS_DIR
goals.json (every goal with its figure and verdict, and whether the run was noisy),
plot.gp and its data, from which gnuplot draws PLOT_PNG. For every goal the run misses,
the page names the figure of the same run that bounds it.

Every median is shown with its spread: the coefficient of variation (cv) over the
repetitions; a ratio's cv is the two cvs added in quadrature. A run in which any timed
figure has a cv above 5 % is marked noisy. Only the standard library is used.
"""
import json
import math
import os
import re
import sys

NOISY_CV = 0.05

# ---- Reading a run ------------------------------------------------------------------------


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def load_optional(folder, name):
    path = os.path.join(folder, name)
    return load(path) if os.path.exists(path) else None


class Stat:
    """A figure over the repetitions of one benchmark: median, spread, extremes."""

    def __init__(self, values, cv=None):
        values = sorted(v for v in values if v is not None and not math.isnan(v))
        self.values = values
        self.n = len(values)
        if not values:
            self.median = self.min = self.max = float("nan")
            self.cv = float("nan")
            return
        middle = self.n // 2
        self.median = values[middle] if self.n % 2 else (values[middle - 1] + values[middle]) / 2
        self.min, self.max = values[0], values[-1]
        if cv is not None:
            self.cv = cv
        elif self.n > 1:
            mean = sum(values) / self.n
            variance = sum((v - mean) ** 2 for v in values) / (self.n - 1)
            self.cv = math.sqrt(variance) / mean if mean else float("nan")
        else:
            self.cv = float("nan")

    @property
    def known(self):
        return self.n > 0


def ratio(a, b):
    """a / b from the medians; the cv of the ratio from both cvs."""
    if a is None or b is None or not a.known or not b.known or b.median == 0:
        return None
    r = Stat([a.median / b.median])
    # One repetition has no spread, and neither has a ratio with it.
    r.cv = math.sqrt(a.cv ** 2 + b.cv ** 2)
    return r


class Results:
    """One program's JSON: run name -> its repetitions (or, without them, the aggregates)."""

    def __init__(self, doc):
        self.context = (doc or {}).get("context", {})
        self.reps = {}
        self.aggregates = {}
        self.errors = []
        for b in (doc or {}).get("benchmarks", []):
            name = b.get("run_name", b["name"])
            if b.get("error_occurred"):
                self.errors.append(f"{name}: {b.get('error_message', 'failed')}")
                continue
            if b.get("run_type") == "aggregate":
                self.aggregates.setdefault(name, {})[b.get("aggregate_name")] = b
            else:
                self.reps.setdefault(name, []).append(b)

    def names(self):
        return sorted(set(self.reps) | set(self.aggregates))

    def stat(self, name, value):
        """Stat of value(b) over the repetitions of `name`, or None when it did not run."""
        runs = self.reps.get(name)
        if runs:
            return Stat([value(b) for b in runs])
        aggregate = self.aggregates.get(name, {})
        if "median" in aggregate:
            cv = aggregate.get("cv")
            return Stat([value(aggregate["median"])], cv=value(cv) if cv else None)
        return None


def merge(*docs):
    merged = {"context": {}, "benchmarks": []}
    for doc in docs:
        if doc:
            merged["context"] = merged["context"] or doc.get("context", {})
            merged["benchmarks"] += doc.get("benchmarks", [])
    return merged


UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def real_ns(b):
    return b["real_time"] * UNIT[b.get("time_unit", "ns")]


def cpu_ns(b):
    return b["cpu_time"] * UNIT[b.get("time_unit", "ns")]


def per_key_ns(b):
    return real_ns(b) / b["keys_per_iteration"] if b.get("keys_per_iteration") else real_ns(b)


def counter(name):
    return lambda b: b.get(name, float("nan"))


# ---- Formatting ---------------------------------------------------------------------------


def fmt_num(x, digits=1):
    if x is None or math.isnan(x):
        return "-"
    if abs(x) >= 1000:
        return f"{x:,.0f}"
    if abs(x) >= 100:
        return f"{x:.0f}"
    return f"{x:.{digits}f}"


def fmt_cv(s):
    return "" if s is None or math.isnan(s.cv) else f" ±{s.cv * 100:.1f} %"


def cell(s, digits=1):
    """A median with its spread."""
    return "-" if s is None or not s.known else fmt_num(s.median, digits) + fmt_cv(s)


def cell_ratio(r):
    return "-" if r is None else f"{r.median:.2f}{fmt_cv(r)}"


def table(lines, header, rows, align=None):
    lines.append("| " + " | ".join(header) + " |")
    lines.append("|" + "|".join(align or (["---"] + ["---:"] * (len(header) - 1))) + "|")
    for row in rows:
        lines.append("| " + " | ".join(row) + " |")
    lines.append("")


# ---- Goals ----------------------------------------------------------------------------------


class Goals:
    """Every goal with the figure of this run that decides it."""

    def __init__(self):
        self.items = []

    def add(self, goal, figure, target, at_most=True, note="", kind="", keys=None):
        if figure is None or not figure.known:
            verdict, shown = "not measured", "-"
        else:
            met = figure.median <= target if at_most else figure.median >= target
            verdict = "met" if met else "missed"
            shown = (f"{figure.median:.2f}" if abs(figure.median) < 100 else fmt_num(figure.median)) + fmt_cv(figure)
            # Within one cv of the target: another run may well decide otherwise.
            if not math.isnan(figure.cv) and abs(figure.median - target) < figure.cv * figure.median:
                verdict += " (within the spread)"
        self.items.append({"goal": goal, "target": target, "at_most": at_most,
                           "value": None if figure is None or not figure.known else figure.median,
                           "cv": None if figure is None or math.isnan(figure.cv) else figure.cv,
                           "figure": shown, "verdict": verdict, "note": note,
                           # What the goal is about, for the section on what bounds it.
                           "kind": kind, "keys": keys})

    def section(self, lines):
        lines.append("## Goals")
        lines.append("")
        met = sum(1 for g in self.items if g["verdict"].startswith("met"))
        missed = sum(1 for g in self.items if g["verdict"].startswith("missed"))
        lines.append(f"{met} met, {missed} missed, {len(self.items) - met - missed} not measured.")
        lines.append("")
        rows = []
        for g in self.items:
            sign = "≤" if g["at_most"] else "≥"
            rows.append([g["goal"], g["figure"], f"{sign} {g['target']:g}", f"**{g['verdict']}**",
                         g["note"]])
        table(lines, ["goal", "this run", "target", "verdict", "from"], rows,
              ["---", "---:", "---:", "---", "---"])


# ---- Sections ---------------------------------------------------------------------------------

SINGLE = ["BM_Ignored_Module", "BM_Ignored_Reference", "BM_Ignored_Limit",
          "BM_Reported_Module", "BM_Reported_Reference",
          "BM_Ignored_Module_TenRules", "BM_Once_Module_Repeat"]
# Each timed call with its bench_instructions case.
INSTRUCTIONS_OF = {"BM_Ignored_Module": "ignored-module", "BM_Ignored_Reference": "ignored-reference",
                   "BM_Ignored_Limit": "ignored-limit", "BM_Ignored_Module_TenRules": "ignored-ten-rules",
                   "BM_Once_Module_Repeat": "once-repeat"}
# The assertion rules' goals: (goal, benchmark, target), each against the ignored call
# without rules of the same run.
RULE_GOALS = [("ignored call with ten rules that match nothing / without rules", "BM_Ignored_Module_TenRules", 1.3),
              ("repeat dropped by once / ignored call", "BM_Once_Module_Repeat", 1.5)]


def assert_filter_section(af, processes, instructions, lines, plot_dir, timed):
    lines.append("## Assertion handler (bench_assert_filter)")
    lines.append("")
    times = {n: af.stat(n, real_ns) for n in SINGLE}
    allocs = {n: af.stat(n, counter("allocs_per_call")) for n in SINGLE}
    inst = (instructions or {}).get("cases", {})
    rows = []
    for n in SINGLE:
        t = times[n]
        if t is None:
            continue
        timed.append((n, t))
        case = inst.get(INSTRUCTIONS_OF.get(n, ""), {})
        rows.append([n, cell(t), f"{fmt_num(t.min)} – {fmt_num(t.max)}",
                     fmt_num(allocs[n].median, 2) if allocs[n] else "-",
                     fmt_num(case["per_call"], 0) if case else "-"])
    table(lines, ["benchmark", "ns per call (median ±cv)", "min – max", "heap allocations per call",
                  "instructions per call"], rows)

    m, r, l = times["BM_Ignored_Module"], times["BM_Ignored_Reference"], times["BM_Ignored_Limit"]
    rm, rr = times["BM_Reported_Module"], times["BM_Reported_Reference"]
    ratios = [("ignored: module / reference", ratio(m, r)), ("ignored: module / limit", ratio(m, l)),
              ("reported: module / reference", ratio(rm, rr))]
    ratios += [(f"{goal} (module)", ratio(times[name], m)) for goal, name, _ in RULE_GOALS]
    table(lines, ["ratio", "this run"], [[name, cell_ratio(value)] for name, value in ratios])

    with open(os.path.join(plot_dir, "calls.dat"), "w", encoding="utf-8") as f:
        f.write("# label median min max\n")
        for n in SINGLE:
            if times[n] is not None:
                label = n.replace("BM_", "").replace("_", " ")
                f.write(f"\"{label}\" {times[n].median:.3f} {times[n].min:.3f} {times[n].max:.3f}\n")

    threads_section(af, processes, lines, plot_dir, timed)


def threads_section(af, processes, lines, plot_dir, timed):
    series = {"Module": {}, "Reference": {}}
    cpu = {"Module": {}, "Reference": {}}
    for name in af.names():
        match = re.match(r"BM_Ignored_(Module|Reference)_Threads/.*threads:(\d+)$", name)
        if match:
            which, k = match.group(1), int(match.group(2))
            series[which][k] = af.stat(name, counter("items_per_second"))
            cpu[which][k] = af.stat(name, cpu_ns)
            timed.append((name, series[which][k]))
    mod, ref = series["Module"], series["Reference"]
    if not mod and not ref:
        return
    lines.append("### Threads")
    lines.append("")
    rows = []
    for k in sorted(set(mod) | set(ref)):
        row = [str(k)]
        for s, c in ((mod, cpu["Module"]), (ref, cpu["Reference"])):
            if k in s and 1 in s:
                scaling = ratio(s[k], s[1])
                row += [cell(Stat([v / 1e6 for v in s[k].values]), 1), "1" if k == 1 else cell_ratio(scaling),
                        "1" if k == 1 else f"{scaling.median / k:.2f}", cell(c.get(k))]
            else:
                row += ["-"] * 4
        rows.append(row)
    table(lines, ["threads k", "module M calls/s", "module scaling", "scaling / k", "module CPU ns per call",
                  "reference M calls/s", "reference scaling", "scaling / k", "reference CPU ns per call"], rows)

    if processes:
        copies, per_call = processes
        rows = []
        for which, s in (("Module", mod), ("Reference", ref)):
            name = f"BM_Ignored_{which}"
            if name in per_call:
                total = copies * 1e3 / per_call[name].median
                share = f"{s[copies].median / 1e6 / total:.2f}" if copies in s else "-"
                rows.append([which.lower(), cell(per_call[name]), fmt_num(total), share])
        lines.append(f"{copies} single-threaded processes at once, beside {copies} threads:")
        lines.append("")
        table(lines, ["", "ns per call in each process (median over processes ±cv)", "M calls/s, all processes",
                      f"threads at {copies} / processes"], rows)

    with open(os.path.join(plot_dir, "threads.dat"), "w", encoding="utf-8") as f:
        f.write("# threads module_Mps reference_Mps ideal_module_Mps\n")
        one = mod[1].median if 1 in mod else 0.0
        for k in sorted(set(mod) | set(ref)):
            m = mod[k].median if k in mod else 0.0
            r = ref[k].median if k in ref else 0.0
            f.write(f"{k} {m / 1e6:.4f} {r / 1e6:.4f} {one * k / 1e6:.4f}\n")


def concurrent_processes(results):
    """(number of processes, name -> Stat over the processes of their median ns per call)."""
    folder = os.path.join(results, "processes")
    if not os.path.isdir(folder):
        return None
    files = sorted(f for f in os.listdir(folder) if f.endswith(".json"))
    times = {}
    for f in files:
        doc = Results(load(os.path.join(folder, f)))
        for name in doc.names():
            s = doc.stat(name, real_ns)
            if s is not None and s.known:
                times.setdefault(name, []).append(s.median)
    if not files or not times:
        return None
    return len(files), {name: Stat(v) for name, v in times.items()}


CONTAINERS = [("HashSet", "VQ::HashSet"), ("StdUnorderedSet", "std::unordered_set"),
              ("BoostFlatSet", "boost::unordered_flat_set"), ("AbslFlatHashSet", "absl::flat_hash_set"),
              ("AbslNodeHashSet", "absl::node_hash_set")]
OPERATIONS = [("Build", "Build: ns per key added (from empty, no reserve)"),
              ("HitOrdered", "Lookups that hit, probed in insertion order: ns per lookup"),
              ("HitShuffled", "Lookups that hit, probed shuffled: ns per lookup"),
              ("Miss", "Lookups that miss: ns per lookup")]


def sizes_of(ct, prefix):
    sizes = set()
    for name in ct.names():
        match = re.match(re.escape(prefix) + r"/(\d+)$", name)
        if match:
            sizes.add(int(match.group(1)))
    return sorted(sizes)


def containers_section(ct, lines, timed):
    if not ct.names():
        return
    lines.append("## Containers (bench_containers)")
    lines.append("")
    peers = CONTAINERS[1:]
    stats = {}
    for op, title in OPERATIONS:
        sizes = sizes_of(ct, f"BM_{op}_HashSet")
        if not sizes:
            continue
        lines.append(f"### {title}")
        lines.append("")
        rows = []
        for n in sizes:
            row = [f"{n:,}"]
            for key, _ in CONTAINERS:
                s = ct.stat(f"BM_{op}_{key}/{n}", per_key_ns)
                stats[(op, key, n)] = s
                if s is not None:
                    timed.append((f"BM_{op}_{key}/{n}", s))
                row.append(cell(s))
            for key, _ in peers:
                row.append(cell_ratio(ratio(stats[(op, "HashSet", n)], stats[(op, key, n)])))
            rows.append(row)
        table(lines, ["keys"] + [label for _, label in CONTAINERS] +
              [f"ours / {label}" for _, label in peers], rows)

    sizes = sizes_of(ct, "BM_Build_HashSet")
    if sizes:
        lines.append("### Memory: bytes per key asked for (bytes per key as glibc's heap spends them)")
        lines.append("")
        rows = []
        for n in sizes:
            row = [f"{n:,}"]
            held = {}
            for key, _ in CONTAINERS:
                b = ct.stat(f"BM_Build_{key}/{n}", counter("bytes_per_key"))
                h = ct.stat(f"BM_Build_{key}/{n}", counter("heap_per_key"))
                held[key] = b
                row.append("-" if b is None else f"{fmt_num(b.median)} ({fmt_num(h.median) if h else '-'})")
            for key, _ in peers:
                r = ratio(held["HashSet"], held[key])
                row.append("-" if r is None else f"{r.median:.2f}")
            rows.append(row)
        table(lines, ["keys"] + [label for _, label in CONTAINERS] +
              [f"ours / {label}" for _, label in peers], rows)

    sizes = sizes_of(ct, "BM_PushBack_PagedArray")
    if sizes:
        lines.append("### Appends: ns per entry into an empty store (bytes per entry asked for)")
        lines.append("")
        rows = []
        push = {}
        for n in sizes:
            ours = ct.stat(f"BM_PushBack_PagedArray/{n}", per_key_ns)
            std = ct.stat(f"BM_PushBack_StdDeque/{n}", per_key_ns)
            push[n] = ratio(ours, std)
            for name, s in ((f"BM_PushBack_PagedArray/{n}", ours), (f"BM_PushBack_StdDeque/{n}", std)):
                if s is not None:
                    timed.append((name, s))
            bo = ct.stat(f"BM_PushBack_PagedArray/{n}", counter("bytes_per_key"))
            bs = ct.stat(f"BM_PushBack_StdDeque/{n}", counter("bytes_per_key"))
            rows.append([f"{n:,}", cell(ours), cell(std), cell_ratio(push[n]),
                         fmt_num(bo.median) if bo else "-", fmt_num(bs.median) if bs else "-"])
        table(lines, ["entries", "VQ::PagedArray", "std::deque", "ours / std::deque", "bytes, ours",
                      "bytes, std::deque"], rows)


SIZES = [16, 1000, 100000, 1000000]


def add_goals(af, ct, instructions, goals):
    """Every goal, whether or not this run measured its figure."""
    time = {n: af.stat(n, real_ns) for n in SINGLE}
    module_reference = ratio(time["BM_Ignored_Module"], time["BM_Ignored_Reference"])
    module_limit = ratio(time["BM_Ignored_Module"], time["BM_Ignored_Limit"])
    goals.add("ignored call: module / reference", module_reference, 0.8, note="bench_assert_filter",
              kind="reference")
    goals.add("ignored call: module / limit", module_limit, 3.0, note="bench_assert_filter", kind="limit")
    goals.add("ignored call: heap allocations per call", af.stat("BM_Ignored_Module", counter("allocs_per_call")),
              0.0, note="bench_assert_filter, counted", kind="allocations")
    module_inst = (instructions or {}).get("cases", {}).get("ignored-module")
    goals.add("ignored call: instructions per call", Stat([module_inst["per_call"]]) if module_inst else None,
              700, note="callgrind (bench_instructions)", kind="instructions")
    for goal, name, target in RULE_GOALS:
        goals.add(f"assertion rules: {goal}", ratio(time[name], time["BM_Ignored_Module"]), target,
                  note="bench_assert_filter", kind=f"rules {name}")

    throughput = {}
    for name in af.names():
        match = re.match(r"BM_Ignored_Module_Threads/.*threads:(\d+)$", name)
        if match:
            throughput[int(match.group(1))] = af.stat(name, counter("items_per_second"))
    for k in (2, 4, 8):
        share = None
        if k in throughput and 1 in throughput:
            scaling = ratio(throughput[k], throughput[1])
            share = Stat([scaling.median / k])
            share.cv = scaling.cv
        most = max(throughput) if throughput else 0
        note = "bench_assert_filter" if share or not throughput else f"not run: at most {most} threads here"
        goals.add(f"ignored call on {k} threads: scaling / k", share, 0.85, at_most=False, note=note,
                  kind="threads")

    def op(name, container, n):
        return ct.stat(f"BM_{name}_{container}/{n}", per_key_ns)

    def held(container, n):
        return ct.stat(f"BM_Build_{container}/{n}", counter("bytes_per_key"))

    for n in SIZES:
        goals.add(f"hash set: hits (shuffled) / boost::unordered_flat_set, {n:,} keys",
                  ratio(op("HitShuffled", "HashSet", n), op("HitShuffled", "BoostFlatSet", n)), 1.5,
                  note="bench_containers", kind="hit", keys=n)
    for n in SIZES:
        goals.add(f"hash set: misses / boost::unordered_flat_set, {n:,} keys",
                  ratio(op("Miss", "HashSet", n), op("Miss", "BoostFlatSet", n)), 2.0, note="bench_containers",
                  kind="miss", keys=n)
    for n in SIZES:
        goals.add(f"hash set: build / boost::unordered_flat_set, {n:,} keys",
                  ratio(op("Build", "HashSet", n), op("Build", "BoostFlatSet", n)), 1.0, note="bench_containers",
                  kind="build BoostFlatSet", keys=n)
    goals.add("hash set: build / std::unordered_set, 16 keys",
              ratio(op("Build", "HashSet", 16), op("Build", "StdUnorderedSet", 16)), 1.0, note="bench_containers",
              kind="build StdUnorderedSet", keys=16)
    goals.add("paged store: PushBack of 16 / std::deque",
              ratio(op("PushBack", "PagedArray", 16), op("PushBack", "StdDeque", 16)), 1.0, note="bench_containers",
              kind="push", keys=16)
    for n in SIZES:
        goals.add(f"hash set: bytes per key / std::unordered_set, {n:,} keys",
                  ratio(held("HashSet", n), held("StdUnorderedSet", n)), 0.9, note="bench_containers, counted",
                  kind="bytes", keys=n)


# ---- What bounds the missed goals ------------------------------------------------------------

NOTES = "see benchmarks-notes.md"

# The 16-key benchmarks scripts/bench runs again without glibc's fastbins: our container's
# benchmark beside each peer's.
FASTBIN_PAIRS = {"build BoostFlatSet": ("BM_Build_HashSet/16", "BM_Build_BoostFlatSet/16", "boost::unordered_flat_set"),
                 "build StdUnorderedSet": ("BM_Build_HashSet/16", "BM_Build_StdUnorderedSet/16", "std::unordered_set"),
                 "push": ("BM_PushBack_PagedArray/16", "BM_PushBack_StdDeque/16", "std::deque")}


def fastbins_section(ct, off, lines, timed):
    """The 16-key builds and appends beside their rerun without glibc's fastbins."""
    names = [n for n in off.names() if n in ct.names()]
    if not names:
        return
    lines.append("### 16 keys without glibc's fastbins: ns per key")
    lines.append("")
    lines.append("The 16-key builds and appends of the tables above, run again on their own with "
                 "`GLIBC_TUNABLES=glibc.malloc.mxfast=0`:")
    lines.append("")
    rows = []
    for name in names:
        with_them, without = ct.stat(name, per_key_ns), off.stat(name, per_key_ns)
        timed.append((f"{name} (no fastbins)", without))
        rows.append([name, cell(with_them), cell(without), cell_ratio(ratio(without, with_them))])
    table(lines, ["benchmark", "with fastbins (above)", "without (mxfast=0)", "without / with"], rows)


def split_of(case, most=None):
    """The groups of one instruction case, largest first."""
    groups = sorted(case.get("groups", {}).items(), key=lambda item: -item[1])
    return ", ".join(f"{g} {fmt_num(v, 0)}" for g, v in groups[:most])


def bound_of(goal, instructions, builds, layout, ct, off, run):
    """(figure that bounds the goal, where it comes from), from this run's own data."""
    kind, n = goal["kind"], goal["keys"]
    cases = (instructions or {}).get("cases", {})
    module = cases.get("ignored-module")
    callgrind = "callgrind (bench_instructions)"
    if kind in ("reference", "limit") and module and f"ignored-{kind}" in cases:
        other = cases[f"ignored-{kind}"]
        return (f"instructions per call: module {fmt_num(module['per_call'], 0)} against {kind} "
                f"{fmt_num(other['per_call'], 0)}; the module's largest groups: {split_of(module, 4)}", callgrind)
    if kind == "allocations" and layout:
        key, room = layout["key"], layout["inline_units"]["join"]
        text = (f"the key is {key['units']} units (expression {key['expression_units']} + file name "
                f"{key['file_units']}), the string's inline room {room} units (the longest join that makes "
                f"no heap block), so the key's join takes {key['join_blocks']} block")
        if module and "key block" in module.get("groups", {}):
            text += (f"; that block costs {fmt_num(module['groups']['key block'], 0)} of the call's "
                     f"{fmt_num(module['per_call'], 0)} instructions (key block)")
        return text, "bench_layout" + (", " + callgrind if module else "")
    if kind == "instructions" and module:
        return f"instructions per call by group: {split_of(module)}", callgrind
    if kind.startswith("rules ") and module:
        rules = cases.get(INSTRUCTIONS_OF.get(kind.split(" ", 1)[1], ""))
        if rules:
            return (f"instructions per call: {fmt_num(rules['per_call'], 0)} ({split_of(rules, 4)}) against "
                    f"the ignored call's {fmt_num(module['per_call'], 0)} ({split_of(module, 4)})", callgrind)
    if kind in ("hit", "miss"):
        ours, boost = cases.get(f"{kind}-100k"), cases.get(f"{kind}-boost-100k")
        what = "hit" if kind == "hit" else "miss"
        if n >= 100000 and ours and boost:
            e, b = ours.get("events_per_call", {}), boost.get("events_per_call", {})
            if "D1mr" in e and "D1mr" in b:
                return (f"first-level data read misses per {what} at 100,000 keys: ours {fmt_num(e['D1mr'], 2)} "
                        f"against boost's {fmt_num(b['D1mr'], 2)}; data reads {fmt_num(e.get('Dr'), 0)} against "
                        f"{fmt_num(b.get('Dr'), 0)}", "callgrind's cache simulation (bench_instructions)")
        ours, boost = cases.get(kind), cases.get(f"{kind}-boost")
        if n < 100000 and ours and boost:
            return (f"instructions per {what} at 1,000 keys: ours {fmt_num(ours['per_call'], 0)} "
                    f"({split_of(ours)}) against boost's {fmt_num(boost['per_call'], 0)}", callgrind)
        return NOTES, ""
    built = (builds or {}).get("cases", {})
    if kind == "build BoostFlatSet" and n >= 100000 and "build" in built and "build-boost" in built:
        ours, boost = built["build"], built["build-boost"]
        e, b = ours.get("events_per_call", {}), boost.get("events_per_call", {})
        if "D1mr" in e and "D1mr" in b:
            return (f"per key added while building 100,000 keys: instructions ours {fmt_num(ours['per_call'], 0)} "
                    f"({split_of(ours, 3)}) against boost's {fmt_num(boost['per_call'], 0)}; first-level data "
                    f"read misses {fmt_num(e['D1mr'], 2)} against {fmt_num(b['D1mr'], 2)}",
                    "callgrind's cache simulation (bench_instructions)")
    if kind in FASTBIN_PAIRS and n == 16 and off.names():
        ours, peer, label = FASTBIN_PAIRS[kind]
        with_them = ratio(ct.stat(ours, per_key_ns), ct.stat(peer, per_key_ns))
        without = ratio(off.stat(ours, per_key_ns), off.stat(peer, per_key_ns))
        if with_them and without:
            text = (f"ours / {label} without glibc's fastbins {cell_ratio(without)} (the two run again with "
                    f"mxfast=0), with them {cell_ratio(with_them)} (the goal's figure)")
            left = [off.stat(name, counter("fastbin_bytes")) for name in (ours, peer)]
            if any(s is not None and s.known and s.max > 0 for s in left):
                text += " (but the fastbins were not off: the switch did not take)"
            return text, "bench_containers, and again with GLIBC_TUNABLES=glibc.malloc.mxfast=0"
        return NOTES, ""
    if kind == "threads" and run.get("load_start") and run.get("cores"):
        load = run["load_start"][0]
        end = run.get("load_end") or [float("nan")]
        return (f"the machine's load average over one minute {load:.2f} at the start and {end[0]:.2f} at the end, "
                f"on {run['cores']} cores; {NOTES}", "the run's header")
    if kind == "bytes" and layout:
        share = layout.get("keys_longer", {}).get(str(n))
        text = (f"entry {layout['entry_bytes']} bytes (a whole VQ::UniString of {layout['unistring_bytes']} "
                f"and the chain pointer) against std::unordered_set's node of {layout['std_node_bytes']}")
        if share:
            text += (f"; keys whose text takes a block of its own: ours {share['ours'] * 100:.0f} % "
                     f"(longer than {layout['inline_units']['copy']} units), std {share['std'] * 100:.0f} % "
                     f"(longer than {layout['std_inline_units']})")
        return text, "bench_layout"
    return NOTES, ""


def bounds_section(goals, instructions, builds, layout, ct, off, run, lines):
    missed = [g for g in goals.items if g["verdict"].startswith("missed")]
    if not missed:
        return
    lines.append("## What bounds the missed goals")
    lines.append("")
    lines.append("For each goal this run missed, the figure of the same run that bounds it. Why it does "
                 "is in benchmarks-notes.md.")
    lines.append("")
    rows = []
    previous = None
    for g in missed:
        figure, source = bound_of(g, instructions, builds, layout, ct, off, run)
        # A figure that bounds several goals in a row (the sizes from 100,000 keys up share
        # the simulation at 100,000) is written out once.
        shown = "as above" if (figure, source) == previous and figure != NOTES else figure
        rows.append([g["goal"], shown, source])
        previous = (figure, source)
    table(lines, ["goal", "figure that bounds it", "from"], rows, ["---", "---", "---"])


INSTRUCTION_CASES = [("ignored-module", "ignored call, module"), ("ignored-reference", "ignored call, reference"),
                     ("ignored-limit", "ignored call, limit"),
                     ("ignored-ten-rules", "ignored call, module, ten assertion rules that match nothing"),
                     ("once-repeat", "repeated assertion dropped by once, module"),
                     ("hit", "HashSet lookup that hits, 1,000 keys"),
                     ("miss", "HashSet lookup that misses, 1,000 keys"),
                     ("hit-boost", "boost::unordered_flat_set lookup that hits, 1,000 keys (hash inlined)"),
                     ("miss-boost", "boost::unordered_flat_set lookup that misses, 1,000 keys (hash inlined)")]
CACHE_CASES = [("hit-100k", "HashSet, hit"), ("hit-boost-100k", "boost::unordered_flat_set, hit"),
               ("miss-100k", "HashSet, miss"), ("miss-boost-100k", "boost::unordered_flat_set, miss")]


BUILD_CASES = [("build", "VQ::HashSet"), ("build-boost", "boost::unordered_flat_set")]


def instructions_section(instructions, builds, lines):
    if not instructions:
        return
    groups = instructions.get("groups", [])
    cases = instructions.get("cases", {})
    lines.append("## Instructions per call (valgrind --tool=callgrind)")
    lines.append("")
    lines.append(f"Counted over {instructions.get('calls', '?'):,} calls of bench_instructions; exact, "
                 "whatever the machine's load.")
    lines.append("")
    rows = []
    for case, label in INSTRUCTION_CASES:
        if case in cases:
            c = cases[case]
            rows.append([label, fmt_num(c["per_call"], 0)] +
                        [fmt_num(c["groups"].get(g), 0) if g in c["groups"] else "" for g in groups])
    table(lines, ["call", "instructions"] + groups, rows)
    cached = [(label, cases[case]) for case, label in CACHE_CASES if case in cases]
    if cached:
        lines.append("Lookups at 100,000 keys with callgrind's cache simulation (this machine's cache sizes), "
                     "per lookup:")
        lines.append("")
        rows = []
        for label, c in cached:
            e = c.get("events_per_call", {})
            rows.append([label, fmt_num(e.get("Ir"), 0), fmt_num(e.get("Dr"), 0), fmt_num(e.get("D1mr"), 2),
                         fmt_num(e.get("DLmr"), 2)])
        table(lines, ["lookup", "instructions", "data reads", "first-level data read misses",
                      "last-level data read misses"], rows)
    built = [(label, builds["cases"][case]) for case, label in BUILD_CASES if case in (builds or {}).get("cases", {})]
    if built:
        lines.append(f"Builds of {builds.get('calls', '?'):,} keys from empty with callgrind's cache simulation, "
                     "per key added:")
        lines.append("")
        rows = []
        for label, c in built:
            e = c.get("events_per_call", {})
            rows.append([label, fmt_num(c["per_call"], 0), split_of(c), fmt_num(e.get("Dr"), 0),
                         fmt_num(e.get("Dw"), 0), fmt_num(e.get("D1mr"), 2), fmt_num(e.get("D1mw"), 2)])
        table(lines, ["set", "instructions", "by group", "data reads", "data writes",
                      "first-level data read misses", "first-level data write misses"], rows,
              ["---", "---:", "---", "---:", "---:", "---:", "---:"])
    module = cases.get("ignored-module")
    if module:
        lines.append("Functions of the module's ignored call, instructions per call including their callees:")
        lines.append("")
        table(lines, ["function", "instructions"],
              [[f"`{f['name']}`", fmt_num(f["inclusive_per_call"], 0)] for f in module["functions"][:10]],
              ["---", "---:"])


def vqroot_section(vq, lines, timed):
    names = vq.names()
    if not names:
        return
    lines.append("## VQRoot (bench_vqroot)")
    lines.append("")
    rows = []
    for name in names:
        s = vq.stat(name, real_ns)
        timed.append((name, s))
        rows.append([name, cell(s), f"{fmt_num(s.min)} – {fmt_num(s.max)}"])
    table(lines, ["benchmark", "real ns per iteration, over all threads (median ±cv)", "min – max"], rows)


# ---- The page -------------------------------------------------------------------------------


def run_section(run, context, lines, timed, errors):
    started = run.get("started") or context.get("date", "an unknown date")
    load_start = run.get("load_start") or context.get("load_avg") or []
    load_end = run.get("load_end") or []
    lines.append(f"Made by `{run.get('command', 'scripts/bench')}`, {started} to {run.get('finished', '?')}.")
    lines.append("")
    machine = [
        ("machine", f"{context.get('num_cpus', run.get('cores', '?'))} cores ({run.get('cpu', 'unknown processor')}"
                    + (f", {context['mhz_per_cpu']} MHz" if 'mhz_per_cpu' in context else "")
                    + f"), {run.get('memory', '?')} of memory, "
                    f"{run.get('system', 'unknown system')}"),
        ("load average (1, 5, 15 min)", f"at the start {', '.join(f'{x:.2f}' for x in load_start) or '?'}; "
                                        f"at the end {', '.join(f'{x:.2f}' for x in load_end) or '?'}"),
        ("build", f"release preset, {run.get('compiler', 'unknown compiler')}; Google Benchmark "
                  f"{run.get('benchmark_version', '?')}"
                  + (f" (library built as {context['library_build_type']})" if 'library_build_type' in context else "")),
        ("repetitions", f"{run.get('repetitions', '?')} of every benchmark "
                        f"({run.get('large_repetitions', '?')} at 1,000,000 keys), at least "
                        f"{run.get('min_time', '?')} s each, interleaved at random"),
    ]
    if run.get("instructions_only"):
        machine[-1] = ("repetitions", "none: instruction counts only (scripts/bench --instructions)")
    table(lines, ["", ""], [[k, v] for k, v in machine], ["---", "---"])

    spread = [(name, s.cv) for name, s in timed if s is not None and not math.isnan(s.cv)]
    noisy = sorted([item for item in spread if item[1] > NOISY_CV], key=lambda item: -item[1])
    if noisy:
        worst = ", ".join(f"{name} {cv * 100:.0f} %" for name, cv in noisy[:5])
        lines.append(f"**Noisy run**: {len(noisy)} of {len(spread)} timed figures have a cv above "
                     f"{NOISY_CV * 100:.0f} % (the largest: {worst}). Their medians and the verdicts "
                     "drawn from them may not hold on a quiet machine.")
    elif spread:
        name, cv = max(spread, key=lambda item: item[1])
        lines.append(f"Quiet run: every timed figure has a cv of at most {NOISY_CV * 100:.0f} % "
                     f"(the largest: {name} {cv * 100:.1f} %).")
    lines.append("")
    for error in errors:
        lines.append(f"**Failed**: {error}")
    if errors:
        lines.append("")
    return bool(noisy)


def gnuplot_script(plot_dir, png):
    return f"""set terminal pngcairo size 1400,560 font ",11"
set output "{png}"
set multiplot layout 1,2
set title "One call, ns (median; bars: min to max)"
set style fill solid 0.8 border -1
set boxwidth 0.6
set xrange [-0.6:*]
set yrange [0:*]
set offsets 0, 0.6, graph 0.1, 0
set ylabel "ns per call"
set xtics rotate by -25 scale 0
unset key
plot "{plot_dir}/calls.dat" using 0:2:xtic(1) with boxes lc rgb "#4477aa", \\
     "" using 0:2:3:4 with yerrorbars lc rgb "#222222" pt 0, \\
     "" using 0:4:(sprintf("%.0f", $2)) with labels offset 0,0.8
set offsets 0, 0, 0, 0
set xrange [*:*]
set title "Ignored call on k threads"
set xlabel "threads"
set ylabel "million calls per second"
set xtics norotate autofreq
set key top left
set yrange [0:*]
set style data linespoints
plot "{plot_dir}/threads.dat" using 1:2 title "module" lw 2 pt 7, \\
     "" using 1:3 title "reference" lw 2 pt 5, \\
     "" using 1:4 title "module, linear from one thread" dt 2 lc rgb "#888888"
unset multiplot
"""


def main():
    if len(sys.argv) >= 2 and sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 4:
        print("bench-report.py: usage: bench-report.py RESULTS_DIR PAGE PLOT_PNG (see --help)", file=sys.stderr)
        return 2
    results, page, png = sys.argv[1:4]
    if not os.path.isdir(results):
        print(f"bench-report.py: no results folder {results}", file=sys.stderr)
        return 1
    run = load_optional(results, "run.json") or {}
    af = Results(load_optional(results, "assert_filter.json"))
    ct = Results(merge(load_optional(results, "containers.json"), load_optional(results, "containers-large.json")))
    vq = Results(load_optional(results, "vqroot.json"))
    instructions = load_optional(results, "instructions.json")
    layout = load_optional(results, "layout.json")
    builds = load_optional(results, "instructions-build.json")
    off = Results(load_optional(results, "fastbins-off.json"))
    context = af.context or ct.context or vq.context

    body = []
    goals = Goals()
    timed = []
    if af.names():
        assert_filter_section(af, concurrent_processes(results), instructions, body, results, timed)
    add_goals(af, ct, instructions, goals)
    instructions_section(instructions, builds, body)
    containers_section(ct, body, timed)
    fastbins_section(ct, off, body, timed)
    vqroot_section(vq, body, timed)

    lines = ["# Benchmarks", "",
             "Figures of one run of scripts/bench, written by it: what each benchmark does, how the "
             "peers are made fair (every peer hashes with the same XXH3 and compares with one memcmp) "
             "and what bounds the figures is in [benchmarks-notes.md](benchmarks-notes.md).", ""]
    errors = af.errors + ct.errors + off.errors + vq.errors
    noisy = run_section(run, context, lines, timed, errors)
    if af.names():
        lines.append("![ns per call and throughput against threads](" + os.path.basename(png) + ")")
        lines.append("")
    goals.section(lines)
    bounds_section(goals, instructions, builds, layout, ct, off, run, lines)
    lines += body
    with open(page, "w", encoding="utf-8") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n")
    with open(os.path.join(results, "goals.json"), "w", encoding="utf-8") as f:
        json.dump({"noisy": noisy, "goals": goals.items}, f, indent=1)
    with open(os.path.join(results, "plot.gp"), "w", encoding="utf-8") as f:
        f.write(gnuplot_script(results, png))
    return 0


if __name__ == "__main__":
    sys.exit(main())
