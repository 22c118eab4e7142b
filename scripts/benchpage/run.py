"""One run of scripts/bench as read from its results folder: every program's repetitions
summarised as medians with their spread."""
import json
import math
import os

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
STORES = [("PagedArray", "VQ::PagedArray"), ("StdDeque", "std::deque")]
LABELS = dict(CONTAINERS + STORES)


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
    """Time per key (or entry) where the benchmark counts them, else per iteration."""
    return real_ns(b) / b["keys_per_iteration"] if b.get("keys_per_iteration") else real_ns(b)


def counter(name):
    return lambda b: b.get(name, float("nan"))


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


class Run:
    """Every file of one results folder; each is optional, a missing one reads as empty."""

    def __init__(self, folder):
        self.folder = folder
        self.run = load_optional(folder, "run.json") or {}
        self.af = Results(load_optional(folder, "assert_filter.json"))
        self.ct = Results(merge(load_optional(folder, "containers.json"),
                                load_optional(folder, "containers-large.json")))
        self.off = Results(load_optional(folder, "fastbins-off.json"))
        self.vq = Results(load_optional(folder, "vqroot.json"))
        self.instructions = load_optional(folder, "instructions.json")
        self.builds = load_optional(folder, "instructions-build.json")
        self.layout = load_optional(folder, "layout.json")
        self.processes = concurrent_processes(folder)
        self.context = self.af.context or self.ct.context or self.vq.context
        self.errors = self.af.errors + self.ct.errors + self.off.errors + self.vq.errors
        # bench_instructions' cases by name: the calls and lookups, and the builds.
        self.cases = (self.instructions or {}).get("cases", {})
        self.build_cases = (self.builds or {}).get("cases", {})
