"""The page of one run: its header, the goals, what bounds the missed ones, every program's
tables, and the plot's data and gnuplot script."""
import math
import os
import re

from . import bounds
from .markdown import cell, cell_ratio, fmt_num, paragraphs, split_of, table
from .run import CONTAINERS, INSTRUCTIONS_OF, Stat, counter, cpu_ns, per_key_ns, ratio, real_ns

NOISY_CV = 0.05

SINGLE = ["BM_Ignored_Module", "BM_Ignored_Reference", "BM_Ignored_Limit",
          "BM_Reported_Module", "BM_Reported_Reference",
          "BM_Ignored_Module_TenRules", "BM_Once_Module_Repeat"]
# The assertion rules' calls, each against the ignored call without rules of the same run.
RULE_RATIOS = [("ignored call with ten rules that match nothing / without rules",
                "BM_Ignored_Module_TenRules"),
               ("repeat dropped by once / ignored call", "BM_Once_Module_Repeat")]


def assert_filter_section(run, lines, timed):
    af = run.af
    paragraphs(lines, "## Assertion handler (bench_assert_filter)")
    times = {n: af.stat(n, real_ns) for n in SINGLE}
    allocs = {n: af.stat(n, counter("allocs_per_call")) for n in SINGLE}
    cases = run.cases
    rows = []
    for n in SINGLE:
        t = times[n]
        if t is None:
            continue
        timed.append((n, t))
        case = cases.get(INSTRUCTIONS_OF.get(n, ""), {})
        rows.append([n, cell(t), f"{fmt_num(t.min)} – {fmt_num(t.max)}",
                     fmt_num(allocs[n].median, 2) if allocs[n] else "-",
                     fmt_num(case["per_call"], 0) if case else "-"])
    table(lines, ["benchmark", "ns per call (median ±cv)", "min – max",
                  "heap allocations per call", "instructions per call"], rows)

    m, r, l = times["BM_Ignored_Module"], times["BM_Ignored_Reference"], times["BM_Ignored_Limit"]
    rm, rr = times["BM_Reported_Module"], times["BM_Reported_Reference"]
    ratios = [("ignored: module / reference", ratio(m, r)),
              ("ignored: module / limit", ratio(m, l)),
              ("reported: module / reference", ratio(rm, rr))]
    ratios += [(f"{label} (module)", ratio(times[name], m)) for label, name in RULE_RATIOS]
    table(lines, ["ratio", "this run"], [[name, cell_ratio(value)] for name, value in ratios])

    with open(os.path.join(run.folder, "calls.dat"), "w", encoding="utf-8") as f:
        f.write("# label median min max\n")
        for n in SINGLE:
            if times[n] is not None:
                label = n.replace("BM_", "").replace("_", " ")
                t = times[n]
                f.write(f"\"{label}\" {t.median:.3f} {t.min:.3f} {t.max:.3f}\n")

    threads_section(run, lines, timed)


def threads_section(run, lines, timed):
    af = run.af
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
    paragraphs(lines, "### Threads")
    rows = []
    for k in sorted(set(mod) | set(ref)):
        row = [str(k)]
        for s, c in ((mod, cpu["Module"]), (ref, cpu["Reference"])):
            if k in s and 1 in s:
                scaling = ratio(s[k], s[1])
                row += [cell(Stat([v / 1e6 for v in s[k].values]), 1),
                        "1" if k == 1 else cell_ratio(scaling),
                        "1" if k == 1 else f"{scaling.median / k:.2f}", cell(c.get(k))]
            else:
                row += ["-"] * 4
        rows.append(row)
    table(lines, ["threads k", "module M calls/s", "module scaling", "scaling / k",
                  "module CPU ns per call", "reference M calls/s", "reference scaling",
                  "scaling / k", "reference CPU ns per call"], rows)

    if run.processes:
        copies, per_call = run.processes
        rows = []
        for which, s in (("Module", mod), ("Reference", ref)):
            name = f"BM_Ignored_{which}"
            if name in per_call:
                total = copies * 1e3 / per_call[name].median
                share = f"{s[copies].median / 1e6 / total:.2f}" if copies in s else "-"
                rows.append([which.lower(), cell(per_call[name]), fmt_num(total), share])
        paragraphs(lines, f"{copies} single-threaded processes at once, beside {copies} "
                          "threads:")
        table(lines, ["", "ns per call in each process (median over processes ±cv)",
                      "M calls/s, all processes", f"threads at {copies} / processes"], rows)

    with open(os.path.join(run.folder, "threads.dat"), "w", encoding="utf-8") as f:
        f.write("# threads module_Mps reference_Mps ideal_module_Mps\n")
        one = mod[1].median if 1 in mod else 0.0
        for k in sorted(set(mod) | set(ref)):
            m = mod[k].median if k in mod else 0.0
            r = ref[k].median if k in ref else 0.0
            f.write(f"{k} {m / 1e6:.4f} {r / 1e6:.4f} {one * k / 1e6:.4f}\n")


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


def containers_table(lines, sizes, figure, shown, shown_ratio):
    """One row per size: figure(container, n) of every container as shown(), then ours over
    each peer as shown_ratio()."""
    rows = []
    for n in sizes:
        figures = {key: figure(key, n) for key, _ in CONTAINERS}
        ours = figures["HashSet"]
        rows.append([f"{n:,}"] + [shown(key, n, figures[key]) for key, _ in CONTAINERS] +
                    [shown_ratio(ratio(ours, figures[key])) for key, _ in CONTAINERS[1:]])
    table(lines, ["keys"] + [label for _, label in CONTAINERS] +
          [f"ours / {label}" for _, label in CONTAINERS[1:]], rows)


def containers_section(run, lines, timed):
    ct = run.ct
    if not ct.names():
        return
    paragraphs(lines, "## Containers (bench_containers)")
    for op, title in OPERATIONS:
        sizes = sizes_of(ct, f"BM_{op}_HashSet")
        if not sizes:
            continue
        paragraphs(lines, f"### {title}")

        def timing(key, n, op=op):
            s = ct.stat(f"BM_{op}_{key}/{n}", per_key_ns)
            if s is not None:
                timed.append((f"BM_{op}_{key}/{n}", s))
            return s
        containers_table(lines, sizes, timing, lambda key, n, s: cell(s), cell_ratio)

    sizes = sizes_of(ct, "BM_Build_HashSet")
    if sizes:
        paragraphs(lines, "### Memory: bytes per key asked for "
                          "(bytes per key as glibc's heap spends them)")

        def held(key, n, b):
            if b is None:
                return "-"
            h = ct.stat(f"BM_Build_{key}/{n}", counter("heap_per_key"))
            return f"{fmt_num(b.median)} ({fmt_num(h.median) if h else '-'})"
        containers_table(lines, sizes,
                         lambda key, n: ct.stat(f"BM_Build_{key}/{n}", counter("bytes_per_key")),
                         held, lambda r: "-" if r is None else f"{r.median:.2f}")

    sizes = sizes_of(ct, "BM_PushBack_PagedArray")
    if sizes:
        paragraphs(lines, "### Appends: ns per entry into an empty store "
                          "(bytes per entry asked for)")
        rows = []
        for n in sizes:
            names = f"BM_PushBack_PagedArray/{n}", f"BM_PushBack_StdDeque/{n}"
            ours, std = (ct.stat(name, per_key_ns) for name in names)
            for name, s in zip(names, (ours, std)):
                if s is not None:
                    timed.append((name, s))
            bo, bs = (ct.stat(name, counter("bytes_per_key")) for name in names)
            rows.append([f"{n:,}", cell(ours), cell(std), cell_ratio(ratio(ours, std)),
                         fmt_num(bo.median) if bo else "-", fmt_num(bs.median) if bs else "-"])
        table(lines, ["entries", "VQ::PagedArray", "std::deque", "ours / std::deque", "bytes, ours",
                      "bytes, std::deque"], rows)


def fastbins_section(run, lines, timed):
    """The 16-key builds and appends beside their rerun without glibc's fastbins."""
    ct, off = run.ct, run.off
    names = [n for n in off.names() if n in ct.names()]
    if not names:
        return
    paragraphs(lines, "### 16 keys without glibc's fastbins: ns per key",
               "The 16-key builds and appends of the tables above, run again on their own with "
               "`GLIBC_TUNABLES=glibc.malloc.mxfast=0`:")
    rows = []
    for name in names:
        with_them, without = ct.stat(name, per_key_ns), off.stat(name, per_key_ns)
        timed.append((f"{name} (no fastbins)", without))
        rows.append([name, cell(with_them), cell(without), cell_ratio(ratio(without, with_them))])
    table(lines, ["benchmark", "with fastbins (above)", "without (mxfast=0)", "without / with"],
          rows)


INSTRUCTION_CASES = [
    ("ignored-module", "ignored call, module"),
    ("ignored-reference", "ignored call, reference"),
    ("ignored-limit", "ignored call, limit"),
    ("ignored-ten-rules", "ignored call, module, ten assertion rules that match nothing"),
    ("once-repeat", "repeated assertion dropped by once, module"),
    ("hit", "HashSet lookup that hits, 1,000 keys"),
    ("miss", "HashSet lookup that misses, 1,000 keys"),
    ("hit-boost", "boost::unordered_flat_set lookup that hits, 1,000 keys (hash inlined)"),
    ("miss-boost", "boost::unordered_flat_set lookup that misses, 1,000 keys (hash inlined)")]
CACHE_CASES = [("hit-100k", "HashSet, hit"), ("hit-boost-100k", "boost::unordered_flat_set, hit"),
               ("miss-100k", "HashSet, miss"),
               ("miss-boost-100k", "boost::unordered_flat_set, miss")]
BUILD_CASES = [("build", "VQ::HashSet"), ("build-boost", "boost::unordered_flat_set")]


def instructions_section(run, lines):
    instructions, builds = run.instructions, run.builds
    if not instructions:
        return
    groups = instructions.get("groups", [])
    cases = run.cases
    paragraphs(lines, "## Instructions per call (valgrind --tool=callgrind)",
               f"Counted over {instructions.get('calls', '?'):,} calls of bench_instructions; "
               "exact, whatever the machine's load.")
    rows = []
    for case, label in INSTRUCTION_CASES:
        if case in cases:
            c = cases[case]
            rows.append([label, fmt_num(c["per_call"], 0)] +
                        [fmt_num(c["groups"][g], 0) if g in c["groups"] else "" for g in groups])
    table(lines, ["call", "instructions"] + groups, rows)
    cached = [(label, cases[case]) for case, label in CACHE_CASES if case in cases]
    if cached:
        paragraphs(lines, "Lookups at 100,000 keys with callgrind's cache simulation "
                          "(this machine's cache sizes), per lookup:")
        rows = []
        for label, c in cached:
            e = c.get("events_per_call", {})
            rows.append([label, fmt_num(e.get("Ir"), 0), fmt_num(e.get("Dr"), 0),
                         fmt_num(e.get("D1mr"), 2), fmt_num(e.get("DLmr"), 2)])
        table(lines, ["lookup", "instructions", "data reads", "first-level data read misses",
                      "last-level data read misses"], rows)
    built = [(label, run.build_cases[c]) for c, label in BUILD_CASES if c in run.build_cases]
    if built:
        paragraphs(lines, f"Builds of {builds.get('calls', '?'):,} keys from empty with "
                          "callgrind's cache simulation, per key added:")
        rows = []
        for label, c in built:
            e = c.get("events_per_call", {})
            rows.append([label, fmt_num(c["per_call"], 0), split_of(c), fmt_num(e.get("Dr"), 0),
                         fmt_num(e.get("Dw"), 0), fmt_num(e.get("D1mr"), 2),
                         fmt_num(e.get("D1mw"), 2)])
        table(lines, ["set", "instructions", "by group", "data reads", "data writes",
                      "first-level data read misses", "first-level data write misses"], rows,
              ["---", "---:", "---", "---:", "---:", "---:", "---:"])
    module = cases.get("ignored-module")
    if module:
        paragraphs(lines, "Functions of the module's ignored call, instructions per call "
                          "including their callees:")
        table(lines, ["function", "instructions"],
              [[f"`{f['name']}`", fmt_num(f["inclusive_per_call"], 0)]
               for f in module["functions"][:10]],
              ["---", "---:"])


def vqroot_section(run, lines, timed):
    vq = run.vq
    names = vq.names()
    if not names:
        return
    paragraphs(lines, "## VQRoot (bench_vqroot)")
    rows = []
    for name in names:
        s = vq.stat(name, real_ns)
        timed.append((name, s))
        rows.append([name, cell(s), f"{fmt_num(s.min)} – {fmt_num(s.max)}"])
    table(lines, ["benchmark", "real ns per iteration, over all threads (median ±cv)", "min – max"],
          rows)


def goals_section(verdicts, lines):
    met = sum(1 for g in verdicts if g["verdict"].startswith("met"))
    missed = sum(1 for g in verdicts if g["verdict"].startswith("missed"))
    paragraphs(lines, "## Goals",
               f"{met} met, {missed} missed, {len(verdicts) - met - missed} not measured.")
    rows = []
    for g in verdicts:
        sign = "≤" if g["at_most"] else "≥"
        rows.append([g["goal"], g["figure"], f"{sign} {g['target']:g}", f"**{g['verdict']}**",
                     g["note"]])
    table(lines, ["goal", "this run", "target", "verdict", "from"], rows,
          ["---", "---:", "---:", "---", "---"])


def run_section(run, lines, timed):
    """The run's header and its noise verdict: whether any timed figure spreads too far."""
    header, context = run.run, run.context
    started = header.get("started") or context.get("date", "an unknown date")
    load_start = header.get("load_start") or context.get("load_avg") or []
    load_end = header.get("load_end") or []
    paragraphs(lines, f"Made by `{header.get('command', 'scripts/bench')}`, {started} to "
                      f"{header.get('finished', '?')}.")
    mhz = f", {context['mhz_per_cpu']} MHz" if "mhz_per_cpu" in context else ""
    library = (f" (library built as {context['library_build_type']})"
               if "library_build_type" in context else "")
    machine = [
        ("machine", f"{context.get('num_cpus', header.get('cores', '?'))} cores "
                    f"({header.get('cpu', 'unknown processor')}{mhz}), "
                    f"{header.get('memory', '?')} of memory, "
                    f"{header.get('system', 'unknown system')}"),
        ("load average (1, 5, 15 min)",
         f"at the start {', '.join(f'{x:.2f}' for x in load_start) or '?'}; "
         f"at the end {', '.join(f'{x:.2f}' for x in load_end) or '?'}"),
        ("build", f"release preset, {header.get('compiler', 'unknown compiler')}; Google Benchmark "
                  f"{header.get('benchmark_version', '?')}{library}"),
        ("repetitions", f"{header.get('repetitions', '?')} of every benchmark "
                        f"({header.get('large_repetitions', '?')} at 1,000,000 keys), at least "
                        f"{header.get('min_time', '?')} s each, interleaved at random"),
    ]
    if header.get("instructions_only"):
        machine[-1] = ("repetitions",
                       "none: instruction counts only (scripts/bench --instructions)")
    table(lines, ["", ""], [[k, v] for k, v in machine], ["---", "---"])

    spread = [(name, s.cv) for name, s in timed if s is not None and not math.isnan(s.cv)]
    noisy = sorted([item for item in spread if item[1] > NOISY_CV], key=lambda item: -item[1])
    if noisy:
        worst = ", ".join(f"{name} {cv * 100:.0f} %" for name, cv in noisy[:5])
        lines.append(f"**Noisy run**: {len(noisy)} of {len(spread)} timed figures have a cv "
                     f"above {NOISY_CV * 100:.0f} % (the largest: {worst}). Their medians and the "
                     "verdicts drawn from them may not hold on a quiet machine.")
    elif spread:
        name, cv = max(spread, key=lambda item: item[1])
        lines.append(f"Quiet run: every timed figure has a cv of at most {NOISY_CV * 100:.0f} % "
                     f"(the largest: {name} {cv * 100:.1f} %).")
    lines.append("")
    for error in run.errors:
        lines.append(f"**Failed**: {error}")
    if run.errors:
        lines.append("")
    return bool(noisy)


def write(run, goals, verdicts, page, png):
    """Writes the page, and the plot's data beside the run. Returns whether the run is noisy.
    goals and verdicts: the goals and their verdicts on this run, in the same order."""
    body = []
    timed = []
    if run.af.names():
        assert_filter_section(run, body, timed)
    instructions_section(run, body)
    containers_section(run, body, timed)
    fastbins_section(run, body, timed)
    vqroot_section(run, body, timed)

    lines = ["# Benchmarks", "",
             "Figures of one run of scripts/bench, written by it: what each benchmark does, how "
             "the peers are made fair (every peer hashes with the same XXH3 and compares with one "
             "memcmp) and what bounds the figures is in "
             "[benchmarks-notes.md](benchmarks-notes.md).",
             ""]
    noisy = run_section(run, lines, timed)
    if run.af.names():
        paragraphs(lines, f"![ns per call and throughput against threads]({os.path.basename(png)})")
    goals_section(verdicts, lines)
    bounds.section([goal for goal, v in zip(goals, verdicts) if v["verdict"].startswith("missed")],
                   run, lines)
    lines += body
    with open(page, "w", encoding="utf-8") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n")
    return noisy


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
