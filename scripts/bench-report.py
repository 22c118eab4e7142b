#!/usr/bin/env python3
"""Turns the benchmark programs' JSON into docs/benchmarks.md and the data and script
from which gnuplot draws its plot.

    scripts/bench-report.py RESULTS_DIR PAGE PLOT_PNG COMMAND

RESULTS_DIR holds assert_filter.json and containers.json (Google Benchmark's
--benchmark_out, with repetitions; the medians are used); the gnuplot data and script are
written there too. Only the standard library is used.
"""
import json
import os
import re
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def medians(doc):
    """run name -> the median aggregate (or the single run when there are no repetitions)."""
    runs = {}
    for b in doc.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                runs[name] = b
        else:
            runs.setdefault(name, b)
    return runs


def ns(b):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def fmt(x, digits=1):
    return f"{x:.{digits}f}"


def fmt_ns(x):
    return f"{x:,.0f}" if x >= 100 else f"{x:.1f}"


def ratio(a, b):
    return fmt(a / b, 2) if b else "-"


def assert_filter_section(runs, lines, plot_dir):
    def get(name):
        return runs.get(name)

    single = ["BM_Ignored_Module", "BM_Ignored_Reference", "BM_Ignored_Limit",
              "BM_Reported_Module", "BM_Reported_Reference"]
    have = {n: get(n) for n in single if get(n) is not None}
    lines.append("## Assertion handler (bench_assert_filter)")
    lines.append("")
    lines.append("One call of each filter on (\"idx < localIds.size()\", a 70-character Windows path "
                 "ending in BmElemSetTrackingImpl.cpp, a line), through a function pointer. "
                 "*Module*: FilteringAssertHandler as installed by OAH::OverrideODAAssertHandler({}); "
                 "*Reference*: the same filter with the standard library alone (string_view, one "
                 "std::string key, std::unordered_set); *Limit*: the expression and the last "
                 "component compared in place. *Reported*: an expression not on the list, its "
                 "banner going to a sink that discards it.")
    lines.append("")
    lines.append("| benchmark | ns per call (median) | allocations per call |")
    lines.append("|---|---:|---:|")
    for n in single:
        if n in have:
            lines.append(f"| {n} | {fmt(ns(have[n]))} | {fmt(have[n].get('allocs_per_call', float('nan')), 2)} |")
    lines.append("")
    m, r, l = have.get("BM_Ignored_Module"), have.get("BM_Ignored_Reference"), have.get("BM_Ignored_Limit")
    rm, rr = have.get("BM_Reported_Module"), have.get("BM_Reported_Reference")
    lines.append("| ratio | value | goal |")
    lines.append("|---|---:|---:|")
    if m and r:
        lines.append(f"| ignored: module / reference | {ratio(ns(m), ns(r))} | at most 1.00 |")
    if m and l:
        lines.append(f"| ignored: module / limit | {ratio(ns(m), ns(l))} | at most 4.00 |")
    if rm and rr:
        lines.append(f"| reported: module / reference | {ratio(ns(rm), ns(rr))} | |")
    lines.append("")

    with open(os.path.join(plot_dir, "calls.dat"), "w", encoding="utf-8") as f:
        f.write("# label ns\n")
        for n in single:
            if n in have:
                label = n.replace("BM_", "").replace("_", " ")
                f.write(f"\"{label}\" {ns(have[n]):.3f}\n")

    # Threads: throughput from the medians of items_per_second, summed over the threads.
    series = {}
    cpu = {}
    for name, b in runs.items():
        match = re.match(r"(BM_Ignored_(Module|Reference)_Threads)/.*threads:(\d+)$", name)
        if match:
            series.setdefault(match.group(2), {})[int(match.group(3))] = b.get("items_per_second", 0.0)
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            cpu.setdefault(match.group(2), {})[int(match.group(3))] = b["cpu_time"] * scale
    if series:
        lines.append("### Threads")
        lines.append("")
        lines.append("The ignored call on k threads at once (BM_Ignored_*_Threads, real time). "
                     "Scaling is the throughput at k threads over the throughput at one; the goal "
                     "for the module is at least 0.8 × k. CPU ns per call is the time each thread "
                     "spends on one call: it stays flat when the threads do not hinder each other, "
                     "whatever else the machine is running.")
        lines.append("")
        lines.append("| threads | module M calls/s | module scaling | module scaling / k | module CPU ns per call "
                     "| reference M calls/s | reference scaling | reference CPU ns per call |")
        lines.append("|---:|---:|---:|---:|---:|---:|---:|---:|")
        mod, ref = series.get("Module", {}), series.get("Reference", {})
        for k in sorted(set(mod) | set(ref)):
            cells = [str(k)]
            for which, s, with_share in (("Module", mod, True), ("Reference", ref, False)):
                if k in s and 1 in s and s[1]:
                    scale = s[k] / s[1]
                    cells += [fmt(s[k] / 1e6), fmt(scale, 2)] + ([fmt(scale / k, 2)] if with_share else [])
                    cells.append(fmt(cpu[which][k]))
                else:
                    cells += ["-", "-", "-"] + (["-"] if with_share else [])
            lines.append("| " + " | ".join(cells) + " |")
        lines.append("")
        processes = concurrent_processes(plot_dir)
        if processes:
            copies, per_call = processes
            lines.append(f"For comparison, {copies} single-threaded processes at once (they share no "
                         "memory, so what slows them is the machine: cores sharing execution units, "
                         "the memory system, the clock):")
            lines.append("")
            lines.append("| | ns per call in each process (median) | M calls/s, all processes | "
                         f"threads at {copies} / processes |")
            lines.append("|---|---:|---:|---:|")
            for which, s in (("Module", mod), ("Reference", ref)):
                name = f"BM_Ignored_{which}"
                if name in per_call:
                    total = copies * 1e3 / per_call[name]
                    share = ratio(s.get(copies, 0.0) / 1e6, total) if copies in s else "-"
                    lines.append(f"| {which.lower()} | {fmt(per_call[name])} | {fmt(total)} | {share} |")
            lines.append("")
        with open(os.path.join(plot_dir, "threads.dat"), "w", encoding="utf-8") as f:
            f.write("# threads module_Mps reference_Mps ideal_module_Mps\n")
            for k in sorted(set(mod) | set(ref)):
                f.write(f"{k} {mod.get(k, 0.0) / 1e6:.4f} {ref.get(k, 0.0) / 1e6:.4f} "
                        f"{mod.get(1, 0.0) * k / 1e6:.4f}\n")


def concurrent_processes(results):
    """(number of processes, name -> median over processes of their median ns per call)."""
    folder = os.path.join(results, "processes")
    if not os.path.isdir(folder):
        return None
    times = {}
    files = [f for f in os.listdir(folder) if f.endswith(".json")]
    for f in files:
        for name, b in medians(load(os.path.join(folder, f))).items():
            times.setdefault(name, []).append(ns(b))
    if not files or not times:
        return None
    return len(files), {name: sorted(v)[len(v) // 2] for name, v in times.items()}


def containers_section(runs, lines):
    pairs = {"HashSet": "StdUnorderedSet", "PagedArray": "StdDeque"}
    rows = []
    for name, b in sorted(runs.items()):
        match = re.match(r"BM_(\w+?)_(HashSet|PagedArray)/(\d+)$", name)
        if not match:
            continue
        op, ours, n = match.groups()
        other = runs.get(f"BM_{op}_{pairs[ours]}/{n}")
        if other is None:
            continue
        time = ratio(ns(b), ns(other))
        bpk = "-"
        if "bytes_per_key" in b and "bytes_per_key" in other:
            bpk = ratio(b["bytes_per_key"], other["bytes_per_key"])
        rows.append((op, ours, pairs[ours], int(n), fmt_ns(ns(b)), fmt_ns(ns(other)), time, bpk))
    if not rows:
        return
    lines.append("## Containers (bench_containers)")
    lines.append("")
    lines.append("Ours against the standard container on the same keys and the same hash. Time per "
                 "benchmark iteration (a build, a batch of appends, one lookup); bytes per key is "
                 "the memory a filled container holds per key (see bench/containers).")
    lines.append("")
    lines.append("| operation | ours | std | keys | ours ns | std ns | time ours/std | bytes per key ours/std |")
    lines.append("|---|---|---|---:|---:|---:|---:|---:|")
    rows.sort(key=lambda r: (r[0], r[1], r[3]))
    for r in rows:
        lines.append("| " + " | ".join(str(c) for c in r) + " |")
    lines.append("")


# What bounds each figure, from profiles of these programs (perf record for time,
# valgrind --tool=callgrind for instruction counts) on the kind of machine named above.
BOUNDS = """## What bounds each figure

Profiled with `perf record` (time) and `valgrind --tool=callgrind` (instructions).

- **Ignored, module.** The sequence of operations is fixed: an `IO::Name`, an `IO::Location`
  from the path, `GetLastLocalName`, a copy of the name's text, the expression as a
  `VQ::UniString`, the join, the key and `FindEntry`, each temporary destroyed. About a fifth
  of the time goes to the location (strlen of the path, its root, the test that it is
  already in normal form and the widening copy, sixteen bytes at a time); about an eighth to
  the key's one heap block (the C heap's per-thread cache, and the memory manager's
  per-thread live-block count); the rest to XXH3 over the 92-byte key, the bucket's modulo
  by a prime, the equality test, and some fifteen calls across the module, VQRoot and
  InputOutput with the temporaries' constructors and destructors. Each temporary is read
  right after the one before it was written, so store-to-load forwarding shapes the copies.
- **Ignored, reference.** libstdc++'s `string_view::find_last_of` calls memchr once for each
  character it looks at from the end (most of its instructions), then one heap block for the
  key, the standard hash over 46 bytes and one comparison.
- **Ignored, limit.** strlen of the path, a backward scan over the file name and two
  comparisons: nothing allocated, nothing copied.
- **Reported.** Eight vsnprintf calls for the banner dominate both; the module's extra is its
  ignored-path cost and DBPrintf's variadic entry.
- **Threads.** The ignored path takes no lock and writes nothing shared: the live-block count
  is kept per thread (each thread's counter on its own cache line), the C heap serves each
  thread from its own cache, the ignore list is only read. The CPU time of a call stays flat
  as threads are added; throughput beyond that is bounded by the cores the machine has free
  (the load average above).
- **Containers.** See bench/containers for what each benchmark measures.
"""


def gnuplot_script(plot_dir, png):
    return f"""set terminal pngcairo size 1400,560 font ",11"
set output "{png}"
set multiplot layout 1,2
set title "One call, ns (median)"
set style fill solid 0.8 border -1
set boxwidth 0.6
set xrange [-0.6:*]
set yrange [0:*]
set offsets 0, 0.6, graph 0.1, 0
set ylabel "ns per call"
set xtics rotate by -25 scale 0
unset key
plot "{plot_dir}/calls.dat" using 0:2:xtic(1) with boxes lc rgb "#4477aa", \\
     "" using 0:2:(sprintf("%.0f", $2)) with labels offset 0,0.8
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
    results, page, png, command = sys.argv[1:5]
    lines = ["# Benchmarks", ""]
    af_path = os.path.join(results, "assert_filter.json")
    ct_path = os.path.join(results, "containers.json")
    context = {}
    af = ct = None
    if os.path.exists(af_path):
        af = load(af_path)
        context = af.get("context", {})
    if os.path.exists(ct_path):
        ct = load(ct_path)
        context = context or ct.get("context", {})
    cpu = "unknown processor"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load_avg = context.get("load_avg") or []
    lines.append(f"Made by `{command}` on {context.get('date', 'an unknown date')}: "
                 f"{context.get('num_cpus', '?')} cores ({cpu}, {context.get('mhz_per_cpu', '?')} MHz), "
                 f"load average at the start {', '.join(fmt(x, 2) for x in load_avg) or 'unknown'}. "
                 "Release build (the release preset); each benchmark repeated, medians shown. "
                 "The JSON is in build/release/bench-results/.")
    lines.append("")
    lines.append(f"![ns per call and throughput against threads]({os.path.basename(png)})")
    lines.append("")
    if af is not None:
        assert_filter_section(medians(af), lines, results)
    if ct is not None:
        containers_section(medians(ct), lines)
    lines.append(BOUNDS)
    with open(page, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    with open(os.path.join(results, "plot.gp"), "w", encoding="utf-8") as f:
        f.write(gnuplot_script(results, png))


if __name__ == "__main__":
    main()
