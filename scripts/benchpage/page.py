"""The page of one run: its header, the goals, what bounds the missed ones, every program's
tables, and the plot's data and gnuplot script; and the figures as Markdown text."""
import math
from pathlib import Path

from .run import CONTAINERS, INSTRUCTIONS_OF, Stat, per_key_ns, ratio, real_ns

NOISY_CV = 0.05

SINGLE = ["BM_Ignored_Module", "BM_Ignored_Reference", "BM_Ignored_Limit",
          "BM_Reported_Module", "BM_Reported_Reference",
          "BM_Ignored_Module_TenRules", "BM_Once_Module_Repeat"]
# (label, benchmark, the benchmark it is over): the assertion rules' calls are each against
# the ignored call without rules of the same run.
RATIOS = [("ignored: module / reference", "BM_Ignored_Module", "BM_Ignored_Reference"),
          ("ignored: module / limit", "BM_Ignored_Module", "BM_Ignored_Limit"),
          ("reported: module / reference", "BM_Reported_Module", "BM_Reported_Reference"),
          ("ignored call with ten rules that match nothing / without rules (module)",
           "BM_Ignored_Module_TenRules", "BM_Ignored_Module"),
          ("repeat dropped by once / ignored call (module)", "BM_Once_Module_Repeat",
           "BM_Ignored_Module")]
OPERATIONS = [("Build", "Build: ns per key added (from empty, no reserve)"),
              ("HitOrdered", "Lookups that hit, probed in insertion order: ns per lookup"),
              ("HitShuffled", "Lookups that hit, probed shuffled: ns per lookup"),
              ("Miss", "Lookups that miss: ns per lookup")]
INSTRUCTION_CASES = [
    ("ignored-module", "ignored call, module"),
    ("ignored-reference", "ignored call, reference"),
    ("ignored-limit", "ignored call, limit"),
    ("ignored-ten-rules", "ignored call, module, ten assertion rules that match nothing"),
    ("ignored-100-rules", "ignored call, module, 100 rules naming other files"),
    ("ignored-1000-rules", "ignored call, module, 1,000 rules naming other files"),
    ("ignored-ten-star-rules", "ignored call, module, ten rules with a leading * that match nothing"),
    ("once-repeat", "repeated assertion dropped by once, module"),
    ("count-repeat", "repeated assertion counted by count, module"),
    ("first-ten-rules", "first call at a new site, module, ten rules"),
    ("full-ten-rules", "new site on a full site table, module, ten rules"),
    ("hit", "HashSet lookup that hits, 1,000 keys"),
    ("miss", "HashSet lookup that misses, 1,000 keys"),
    ("hit-boost", "boost::unordered_flat_set lookup that hits, 1,000 keys (hash inlined)"),
    ("miss-boost", "boost::unordered_flat_set lookup that misses, 1,000 keys (hash inlined)"),
    ("build-16", "HashSet build of 16 keys, from empty (one call: the whole build)"),
    ("build-std-16", "std::unordered_set build of 16 keys, from empty"),
    ("build-boost-16", "boost::unordered_flat_set build of 16 keys, from empty"),
    ("pushback-16", "PagedArray append of 16 entries, from empty (one call: all 16)"),
    ("pushback-deque-16", "std::deque append of 16 entries, from empty"),
    ("hit-16", "HashSet lookup that hits, 16 keys"),
    ("hit-std-16", "std::unordered_set lookup that hits, 16 keys"),
    ("hit-boost-16", "boost::unordered_flat_set lookup that hits, 16 keys"),
    ("miss-16", "HashSet lookup that misses, 16 keys"),
    ("miss-std-16", "std::unordered_set lookup that misses, 16 keys"),
    ("miss-boost-16", "boost::unordered_flat_set lookup that misses, 16 keys")]
CACHE_CASES = [("hit-100k", "HashSet, hit"), ("hit-boost-100k", "boost::unordered_flat_set, hit"),
               ("miss-100k", "HashSet, miss"),
               ("miss-boost-100k", "boost::unordered_flat_set, miss")]
BUILD_CASES = [("build", "VQ::HashSet"), ("build-boost", "boost::unordered_flat_set")]


def fmt_num(x, digits=1):
    if x is None or math.isnan(x):
        return "-"
    return f"{x:,.0f}" if abs(x) >= 1000 else f"{x:.0f}" if abs(x) >= 100 else f"{x:.{digits}f}"


def fmt_cv(s):
    return "" if math.isnan(s.cv) else f" ±{s.cv * 100:.1f} %"


def cell(s):
    """A median with its spread."""
    return "-" if s is None else fmt_num(s.median) + fmt_cv(s)


def cell_ratio(r):
    return "-" if r is None else f"{r.median:.2f}{fmt_cv(r)}"


def split_of(case, most=None):
    """The function groups of one bench_instructions case, largest first."""
    groups = sorted(case.get("groups", {}).items(), key=lambda item: -item[1])
    return ", ".join(f"{g} {fmt_num(v, 0)}" for g, v in groups[:most])


def events(case, *names):
    """Callgrind's cache-simulated events per call of one case: counts whole, misses to 0.01."""
    return [fmt_num(case.get("events_per_call", {}).get(name), 2 if "m" in name else 0)
            for name in names]


class Page(list):
    """The page's lines in the making: headings and paragraphs, each ended by a blank line,
    and tables. `timed` collects every timed figure the sections show, in their order, for
    the noise verdict."""

    def __init__(self, run):
        super().__init__()
        self.run, self.timed = run, []

    def text(self, *texts):
        for text in texts:
            self.extend((text, ""))

    def table(self, header, rows, align=None):
        self.append("| " + " | ".join(header) + " |")
        self.append("|" + "|".join(align or (["---"] + ["---:"] * (len(header) - 1))) + "|")
        self.extend("| " + " | ".join(row) + " |" for row in rows)
        self.append("")

    def assert_filter(self):
        run, af = self.run, self.run.af
        if not af.names():
            return
        times = {n: af.stat(n) for n in SINGLE}
        shown = [(n, t) for n, t in times.items() if t]
        self.timed += shown
        self.text("## Assertion handler (bench_assert_filter)")
        self.table(["benchmark", "ns per call (median ±cv)", "min – max",
                    "heap allocations per call", "instructions per call"],
                   [[n, cell(t), f"{fmt_num(t.min)} – {fmt_num(t.max)}",
                     fmt_num(af.stat(n, "allocs_per_call").median, 2),
                     fmt_num(run.cases.get(INSTRUCTIONS_OF.get(n), {}).get("per_call"), 0)]
                    for n, t in shown])
        self.table(["ratio", "this run"],
                   [[label, cell_ratio(ratio(times[a], times[b]))] for label, a, b in RATIOS])
        Path(run.folder, "calls.dat").write_text("# label median min max\n" + "".join(
            f"\"{n.replace('BM_', '').replace('_', ' ')}\" {t.median:.3f} {t.min:.3f} {t.max:.3f}\n"
            for n, t in shown), encoding="utf-8")
        self.threads()

    def threads(self):
        run, af = self.run, self.run.af
        names = {which: af.numbered(rf"BM_Ignored_{which}_Threads/.*threads:(\d+)$")
                 for which in ("Module", "Reference")}
        series = {which: {k: af.stat(name, "items_per_second") for k, name in of.items()}
                  for which, of in names.items()}
        self.timed += [(names[which][k], s) for which, of in series.items() for k, s in of.items()]
        mod, ref = series["Module"], series["Reference"]
        threads = sorted(set(mod) | set(ref))
        if not threads:
            return
        self.text("### Threads")
        rows = []
        for k in threads:
            rows.append([str(k)])
            for which, s in series.items():
                if k not in s or 1 not in s:
                    rows[-1] += ["-"] * 4
                    continue
                scaling = ratio(s[k], s[1])
                rows[-1] += [cell(Stat([v / 1e6 for v in s[k].values])),
                             "1" if k == 1 else cell_ratio(scaling),
                             "1" if k == 1 else f"{scaling.median / k:.2f}",
                             cell(af.stat(names[which][k], lambda b: real_ns(b, "cpu_time")))]
        self.table(["threads k", "module M calls/s", "module scaling", "scaling / k",
                    "module CPU ns per call", "reference M calls/s", "reference scaling",
                    "scaling / k", "reference CPU ns per call"], rows)
        if run.processes:
            copies, per_call = run.processes
            rows = []
            for which, s in series.items():
                one = per_call.get(f"BM_Ignored_{which}")
                if one:
                    total = copies * 1e3 / one.median
                    share = f"{s[copies].median / 1e6 / total:.2f}" if copies in s else "-"
                    rows.append([which.lower(), cell(one), fmt_num(total), share])
            self.text(f"{copies} single-threaded processes at once, beside {copies} threads:")
            self.table(["", "ns per call in each process (median over processes ±cv)",
                        "M calls/s, all processes", f"threads at {copies} / processes"], rows)
        one = mod[1].median if 1 in mod else 0.0
        Path(run.folder, "threads.dat").write_text(
            "# threads module_Mps reference_Mps ideal_module_Mps\n" + "".join(
                f"{k} {mod[k].median / 1e6 if k in mod else 0.0:.4f} "
                f"{ref[k].median / 1e6 if k in ref else 0.0:.4f} {one * k / 1e6:.4f}\n"
                for k in threads), encoding="utf-8")

    def containers_table(self, heading, op, value, shown, shown_ratio):
        """One row per size: every container's figure as shown(name, stat), then ours over
        each peer as shown_ratio(ratio)."""
        ct, rows = self.run.ct, []
        for n in sorted(ct.numbered(rf"BM_{op}_HashSet/(\d+)$")):
            names = [f"BM_{op}_{key}/{n}" for key, _ in CONTAINERS]
            stats = [ct.stat(name, value) for name in names]
            if value is per_key_ns:
                self.timed += [(name, s) for name, s in zip(names, stats) if s]
            rows.append([f"{n:,}"] + [shown(name, s) for name, s in zip(names, stats)] +
                        [shown_ratio(ratio(stats[0], s)) for s in stats[1:]])
        if rows:
            self.text(heading)
            self.table(["keys"] + [label for _, label in CONTAINERS] +
                       [f"ours / {label}" for _, label in CONTAINERS[1:]], rows)

    def containers(self):
        ct = self.run.ct
        if not ct.names():
            return
        self.text("## Containers (bench_containers)")
        for op, title in OPERATIONS:
            self.containers_table(f"### {title}", op, per_key_ns, lambda _, s: cell(s), cell_ratio)
        self.containers_table(
            "### Memory: bytes per key asked for (bytes per key as glibc's heap spends them)",
            "Build", "bytes_per_key",
            lambda name, b: "-" if b is None else
            f"{fmt_num(b.median)} ({fmt_num(ct.stat(name, 'heap_per_key').median)})",
            lambda r: "-" if r is None else f"{r.median:.2f}")
        rows = []
        for n in sorted(ct.numbered(r"BM_PushBack_PagedArray/(\d+)$")):
            names = f"BM_PushBack_PagedArray/{n}", f"BM_PushBack_StdDeque/{n}"
            ours, std = (ct.stat(name, per_key_ns) for name in names)
            self.timed += [(name, s) for name, s in zip(names, (ours, std)) if s]
            rows.append([f"{n:,}", cell(ours), cell(std), cell_ratio(ratio(ours, std))] +
                        [fmt_num(b.median) if b else "-"
                         for b in (ct.stat(name, "bytes_per_key") for name in names)])
        if rows:
            self.text("### Appends: ns per entry into an empty store (bytes per entry asked for)")
            self.table(["entries", "VQ::PagedArray", "std::deque", "ours / std::deque",
                        "bytes, ours", "bytes, std::deque"], rows)

    def fastbins(self):
        """The 16-key builds and appends beside their rerun without glibc's fastbins."""
        ct, off = self.run.ct, self.run.off
        names = [n for n in off.names() if n in ct.names()]
        if not names:
            return
        self.text("### 16 keys without glibc's fastbins: ns per key",
                  "The 16-key builds and appends of the tables above, run again on their own "
                  "with `GLIBC_TUNABLES=glibc.malloc.mxfast=0`:")
        rows = []
        for name in names:
            with_them, without = ct.stat(name, per_key_ns), off.stat(name, per_key_ns)
            self.timed.append((f"{name} (no fastbins)", without))
            rows.append([name, cell(with_them), cell(without),
                         cell_ratio(ratio(without, with_them))])
        self.table(["benchmark", "with fastbins (above)", "without (mxfast=0)", "without / with"],
                   rows)

    def instructions(self):
        run, cases = self.run, self.run.cases
        if not run.instructions:
            return
        groups = run.instructions.get("groups", [])
        self.text("## Instructions per call (valgrind --tool=callgrind)",
                  f"Counted over {run.instructions.get('calls', '?'):,} calls of "
                  "bench_instructions; exact, whatever the machine's load.")
        self.table(["call", "instructions"] + groups,
                   [[label, fmt_num(cases[c]["per_call"], 0)] +
                    [fmt_num(cases[c]["groups"][g], 0) if g in cases[c]["groups"] else ""
                     for g in groups] for c, label in INSTRUCTION_CASES if c in cases])
        rows = [[label] + events(cases[c], "Ir", "Dr", "D1mr", "DLmr")
                for c, label in CACHE_CASES if c in cases]
        if rows:
            self.text("Lookups at 100,000 keys with callgrind's cache simulation "
                      "(this machine's cache sizes), per lookup:")
            self.table(["lookup", "instructions", "data reads", "first-level data read misses",
                        "last-level data read misses"], rows)
        builds = run.build_cases
        rows = [[label, fmt_num(builds[c]["per_call"], 0), split_of(builds[c])] +
                events(builds[c], "Dr", "Dw", "D1mr", "D1mw")
                for c, label in BUILD_CASES if c in builds]
        if rows:
            self.text(f"Builds of {run.builds.get('calls', '?'):,} keys from empty with "
                      "callgrind's cache simulation, per key added:")
            self.table(["set", "instructions", "by group", "data reads", "data writes",
                        "first-level data read misses", "first-level data write misses"], rows,
                       ["---", "---:", "---", "---:", "---:", "---:", "---:"])
        module = cases.get("ignored-module")
        if module:
            self.text("Functions of the module's ignored call, instructions per call including "
                      "their callees:")
            self.table(["function", "instructions"],
                       [[f"`{f['name']}`", fmt_num(f["inclusive_per_call"], 0)]
                        for f in module["functions"][:10]], ["---", "---:"])

    def vqroot(self):
        vq = self.run.vq
        stats = [(name, vq.stat(name)) for name in vq.names()]
        if not stats:
            return
        self.timed += stats
        self.text("## VQRoot (bench_vqroot)")
        self.table(["benchmark", "real ns per iteration, over all threads (median ±cv)",
                    "min – max"],
                   [[name, cell(s), f"{fmt_num(s.min)} – {fmt_num(s.max)}"] for name, s in stats])

    def header(self):
        """The run's header and its noise verdict: whether any timed figure spreads too far."""
        header, context = self.run.run, self.run.context
        started = header.get("started") or context.get("date", "an unknown date")
        self.text(f"Made by `{header.get('command', 'scripts/bench')}`, {started} to "
                  f"{header.get('finished', '?')}.")
        mhz = f", {context['mhz_per_cpu']} MHz" if "mhz_per_cpu" in context else ""
        library = (f" (library built as {context['library_build_type']})"
                   if "library_build_type" in context else "")
        loads = [", ".join(f"{x:.2f}" for x in load) or "?" for load in
                 (header.get("load_start") or context.get("load_avg") or [],
                  header.get("load_end") or [])]
        repetitions = (f"{header.get('repetitions', '?')} of every benchmark "
                       f"({header.get('large_repetitions', '?')} at 1,000,000 keys), at least "
                       f"{header.get('min_time', '?')} s each, interleaved at random")
        if header.get("instructions_only"):
            repetitions = "none: instruction counts only (scripts/bench --instructions)"
        commit = header.get("commit")
        changed = header.get("tree_changed")
        source = (f"{commit}" + (", with changes in the tree" if changed else
                                 ", the tree as committed" if changed is False else "")
                  if commit else "unknown (not run in a git checkout)")
        self.table(["", ""], [
            ["commit", source],
            ["machine", f"{context.get('num_cpus', header.get('cores', '?'))} cores "
                        f"({header.get('cpu', 'unknown processor')}{mhz}), "
                        f"{header.get('memory', '?')} of memory, "
                        f"{header.get('system', 'unknown system')}"],
            ["load average (1, 5, 15 min)", f"at the start {loads[0]}; at the end {loads[1]}"],
            ["build", f"bench preset (the release build), "
                      f"{header.get('compiler', 'unknown compiler')}; Google "
                      f"Benchmark {header.get('benchmark_version', '?')}{library}"],
            ["repetitions", repetitions]], ["---", "---"])

        spread = [(name, s.cv) for name, s in self.timed if not math.isnan(s.cv)]
        noisy = sorted([item for item in spread if item[1] > NOISY_CV], key=lambda item: -item[1])
        if noisy:
            worst = ", ".join(f"{name} {cv * 100:.0f} %" for name, cv in noisy[:5])
            self.append(f"**Noisy run**: {len(noisy)} of {len(spread)} timed figures have a cv "
                        f"above {NOISY_CV * 100:.0f} % (the largest: {worst}). Their medians and "
                        "the verdicts drawn from them may not hold on a quiet machine.")
        elif spread:
            name, cv = max(spread, key=lambda item: item[1])
            self.append(f"Quiet run: every timed figure has a cv of at most "
                        f"{NOISY_CV * 100:.0f} % (the largest: {name} {cv * 100:.1f} %).")
        self.append("")
        self.extend(f"**Failed**: {error}" for error in self.run.errors)
        if self.run.errors:
            self.append("")
        return bool(noisy)

    def goals(self, verdicts, bounds):
        """verdicts: goals.json's entries; bounds: the rows of bounds.rows()."""
        met, missed = (sum(g["verdict"].startswith(v) for g in verdicts) for v in ("met", "missed"))
        self.text("## Goals",
                  f"{met} met, {missed} missed, {len(verdicts) - met - missed} not measured.")
        self.table(["goal", "this run", "target", "verdict", "from"],
                   [[g["goal"], g["figure"], f"{'≤' if g['at_most'] else '≥'} {g['target']:g}",
                     f"**{g['verdict']}**", g["note"]] for g in verdicts],
                   ["---", "---:", "---:", "---", "---"])
        if bounds:
            self.text("## What bounds the missed goals",
                      "For each goal this run missed, the figure of the same run that bounds it. "
                      "Why it does is in benchmarks-notes.md.")
            self.table(["goal", "figure that bounds it", "from"], bounds, ["---", "---", "---"])


def write(run, verdicts, bounds, path, png):
    """Writes the page, and the plot's data beside the run. Returns whether the run is noisy.
    verdicts and bounds: as Page.goals takes them."""
    page = Page(run)
    for section in (page.assert_filter, page.instructions, page.containers, page.fastbins,
                    page.vqroot):
        section()
    # The header comes first but judges the noise of every timed figure the body shows.
    body = list(page)
    page.clear()
    page.text("# Benchmarks",
              "Figures of one run of scripts/bench, written by it: what each benchmark does, how "
              "the peers are made fair (every peer hashes with the same XXH3 and compares with "
              "one memcmp) and what bounds the figures is in "
              "[benchmarks-notes.md](benchmarks-notes.md).")
    noisy = page.header()
    if run.af.names():
        page.text(f"![ns per call and throughput against threads]({Path(png).name})")
    page.goals(verdicts, bounds)
    Path(path).write_text("\n".join(page + body).rstrip("\n") + "\n", encoding="utf-8")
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
