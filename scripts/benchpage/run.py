"""One run of scripts/bench as read from its results folder: every program's repetitions
summarised as medians with their spread."""
import json
import math
import re
from pathlib import Path

# Where the instruction counts come from, as the page names it.
CALLGRIND = "callgrind (bench_instructions)"
# Each timed call of bench_assert_filter with the bench_instructions case that counts it.
INSTRUCTIONS_OF = {"BM_Ignored_Module": "ignored-module",
                   "BM_Ignored_Reference": "ignored-reference",
                   "BM_Ignored_Limit": "ignored-limit",
                   "BM_Ignored_Module_TenRules": "ignored-ten-rules",
                   "BM_Once_Module_Repeat": "once-repeat"}
# The containers of bench_containers by the name their benchmarks carry, ours first.
CONTAINERS = [("HashSet", "VQ::HashSet"),
              ("StdUnorderedSet", "std::unordered_set"),
              ("BoostFlatSet", "boost::unordered_flat_set"),
              ("AbslFlatHashSet", "absl::flat_hash_set"),
              ("AbslNodeHashSet", "absl::node_hash_set")]
LABELS = dict(CONTAINERS + [("PagedArray", "VQ::PagedArray"), ("StdDeque", "std::deque")])
UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(*path):
    """The JSON of one file of the run, or None where the run did not write it."""
    path = Path(*path)
    return json.loads(path.read_text(encoding="utf-8")) if path.exists() else None


class Stat:
    """A figure over the repetitions of one benchmark: median, spread (cv), extremes. A cv
    given is kept (a ratio's comes from its two figures); one repetition has none."""

    def __init__(self, values, cv=None):
        self.values = v = sorted(x for x in values if not math.isnan(x))
        n, nan = len(v), float("nan")
        self.known = n > 0
        self.median = (v[n // 2] + v[(n - 1) // 2]) / 2 if v else nan
        self.min, self.max = (v[0], v[-1]) if v else (nan, nan)
        mean = sum(v) / n if v else 0
        if cv is None and n > 1 and mean:
            cv = math.sqrt(sum((x - mean) ** 2 for x in v) / (n - 1)) / mean
        self.cv = nan if cv is None or not v else cv


def ratio(a, b):
    """a / b from the medians; the cv of the ratio is both cvs added in quadrature."""
    if not (a and b and a.known and b.known and b.median):
        return None
    return Stat([a.median / b.median], math.sqrt(a.cv ** 2 + b.cv ** 2))


def real_ns(b, time="real_time"):
    return b[time] * UNIT[b.get("time_unit", "ns")]


def per_key_ns(b):
    """Time per key (or entry) where the benchmark counts them, else per iteration."""
    return real_ns(b) / b["keys_per_iteration"] if b.get("keys_per_iteration") else real_ns(b)


class Results:
    """The repetitions of one program by benchmark, from its JSON files."""

    def __init__(self, *docs):
        docs = [doc for doc in docs if doc]
        self.context = next((doc["context"] for doc in docs if doc.get("context")), {})
        self.reps, self.errors = {}, []
        for b in (b for doc in docs for b in doc.get("benchmarks", [])):
            name = b.get("run_name", b["name"])
            if b.get("error_occurred"):
                self.errors.append(f"{name}: {b.get('error_message', 'failed')}")
            elif b.get("run_type") != "aggregate":
                self.reps.setdefault(name, []).append(b)

    def names(self):
        return sorted(self.reps)

    def stat(self, name, value=real_ns):
        """Stat of value(b), or of counter `value`, over the repetitions of `name`; None when
        it did not run."""
        if isinstance(value, str):
            value = lambda b, counter=value: b.get(counter, float("nan"))
        return Stat([value(b) for b in self.reps[name]]) if name in self.reps else None

    def numbered(self, pattern):
        """n -> the benchmark whose name `pattern` matches with n (a size, a thread count)
        as its group, in the order of the names."""
        return {int(m[1]): name for name in self.names() if (m := re.match(pattern, name))}


def processes(results):
    """(number of processes, name -> Stat over the processes of their median ns per call)."""
    files = sorted(Path(results, "processes").glob("*.json"))
    times = {}
    for path in files:
        doc = Results(load(path))
        for name in doc.names():
            times.setdefault(name, []).append(doc.stat(name).median)
    return (len(files), {name: Stat(v) for name, v in times.items()}) if times else None


class Run:
    """Every file of one results folder; each is optional, a missing one reads as empty."""

    def __init__(self, folder):
        self.folder = folder
        self.run = load(folder, "run.json") or {}
        self.af = Results(load(folder, "assert_filter.json"))
        self.ct = Results(load(folder, "containers.json"), load(folder, "containers-large.json"))
        self.off = Results(load(folder, "fastbins-off.json"))
        self.vq = Results(load(folder, "vqroot.json"))
        self.instructions = load(folder, "instructions.json") or {}
        self.builds = load(folder, "instructions-build.json") or {}
        self.layout = load(folder, "layout.json")
        self.processes = processes(folder)
        self.context = self.af.context or self.ct.context or self.vq.context
        self.errors = self.af.errors + self.ct.errors + self.off.errors + self.vq.errors
        # bench_instructions' cases by name: the calls and lookups, and the builds.
        self.cases = self.instructions.get("cases", {})
        self.build_cases = self.builds.get("cases", {})
