#!/usr/bin/env python3
"""Turns callgrind's output for bench_instructions into instructions per call, split by
function group, as JSON for scripts/bench-report.py.

usage: scripts/bench-callgrind.py OUT.json CALLS CASE=CALLGRIND_FILE...
       scripts/bench-callgrind.py --help

Each CALLGRIND_FILE is valgrind --tool=callgrind's output for `bench_instructions CASE
CALLS`, collected inside MeasuredCalls only (--toggle-collect=MeasuredCalls); with
--cache-sim=yes its simulated cache misses per call are kept too. Every
instruction is given to the group of the nearest function on its call path that names
one (below: location, name, key build, key block, hash, lookup), or to "other" (the
handler's own code, destructors, what no group names); the loop around the calls is
left out. A function called from several places has its callees' costs shared out in
proportion to what each caller spent in it, as callgrind's call graph allows. Only the
standard library is used.
"""
import json
import re
import sys

# Checked in this order: the first pattern that matches a (demangled) function name
# gives its group. Hash and the key's block come first, since they are reached from
# inside the others.
GROUPS = [
    ("hash", r"GenerateHashValue|XXH"),
    ("key block", r"MemoryManager::(Allocate|Free)|CountLiveBlock|^malloc$|^free$|_int_malloc|"
                  r"_int_free|^operator new|^operator delete|tcache"),
    ("location", r"IO::Location::(?!GetLastLocalName)|NormaliseNarrowPath|IO::.*Path"),
    ("name", r"GetLastLocalName|IO::Name::|ComponentStart|UniString::UniString\(unsigned short const\*"),
    ("key build", r"UniString::UniString\(char const\*|Concatenation|UniString::Reserve|operator\+|"
                  r"basic_string<.*>::(reserve|_M_append|_M_create|append)"),
    ("lookup", r"HashSet<.*>::FindEntry|VQ::operator==|Lookup(Ours|Boost)|_Hashtable<.*>::(find|_M_find)"),
]
ORDER = ["location", "name", "key build", "key block", "hash", "lookup", "other"]
HARNESS = "MeasuredCalls"


def group_of(name):
    for group, pattern in GROUPS:
        if re.search(pattern, name):
            return group
    return None


def parse(path):
    """(self cost, call edges {caller: {callee: inclusive cost}}, in instructions, and
    every event's total below the harness) of one file."""
    names = {}
    self_cost = {}
    edges = {}
    below = None
    events = ["Ir"]
    positions = 1
    current = None
    callee = None
    pending_call = False
    compressed = re.compile(r"^\((\d+)\)(?:\s+(.*))?$")

    def name_of(entry):
        match = compressed.match(entry)
        if not match:
            return entry
        ident, text = match.group(1), match.group(2)
        if text is not None:
            names[ident] = text
        return names.get(ident, entry)

    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("events:"):
                events = line.split(":", 1)[1].split()
                below = [0] * len(events)
            elif line.startswith("positions:"):
                positions = len(line.split(":", 1)[1].split())
            elif line.startswith("fn="):
                current = name_of(line[3:])
                self_cost.setdefault(current, 0)
            elif line.startswith("cfn="):
                callee = name_of(line[4:])
            elif line.startswith("calls="):
                pending_call = True
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                fields = line.split()[positions:]
                costs = [int(x) for x in fields] + [0] * (len(events) - len(fields))
                if current is None:
                    continue
                if pending_call:
                    edges.setdefault(current, {})
                    edges[current][callee] = edges[current].get(callee, 0) + costs[0]
                    if current == HARNESS and below is not None:
                        below = [a + b for a, b in zip(below, costs)]
                    pending_call = False
                else:
                    self_cost[current] = self_cost.get(current, 0) + costs[0]
    return self_cost, edges, dict(zip(events, below or []))


def split(self_cost, edges, root):
    """Group -> instructions below root (root's own instructions left out), and the
    inclusive cost of each function reached."""
    inclusive = {}

    def incl(fn, seen=()):
        if fn in inclusive:
            return inclusive[fn]
        if fn in seen:  # recursion: count the cycle once
            return self_cost.get(fn, 0)
        total = self_cost.get(fn, 0) + sum(
            cost for callee, cost in edges.get(fn, {}).items() if callee not in seen + (fn,))
        inclusive[fn] = total
        return total

    for fn in list(self_cost) + [c for e in edges.values() for c in e]:
        incl(fn)

    memo = {}

    def profile(fn, inherited, stack):
        """Fractions of fn's inclusive cost per group."""
        key = (fn, inherited)
        if key in memo:
            return memo[key]
        group = group_of(fn) or inherited
        total = inclusive.get(fn, 0)
        shares = {}
        if total == 0:
            return shares
        shares[group] = self_cost.get(fn, 0) / total
        for callee, cost in edges.get(fn, {}).items():
            if callee in stack:
                shares[group] = shares.get(group, 0) + cost / total
                continue
            for g, fraction in profile(callee, group, stack | {callee}).items():
                shares[g] = shares.get(g, 0) + fraction * cost / total
        memo[key] = shares
        return shares

    groups = {}
    for callee, cost in edges.get(root, {}).items():
        for g, fraction in profile(callee, "other", {root, callee}).items():
            groups[g] = groups.get(g, 0) + fraction * cost
    return groups, inclusive


def main():
    if len(sys.argv) >= 2 and sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(sys.argv) < 4:
        print("bench-callgrind.py: usage: bench-callgrind.py OUT.json CALLS CASE=FILE...", file=sys.stderr)
        return 2
    out, calls = sys.argv[1], int(sys.argv[2])
    result = {"calls": calls, "groups": ORDER, "cases": {}}
    for entry in sys.argv[3:]:
        case, _, path = entry.partition("=")
        self_cost, edges, events = parse(path)
        if HARNESS not in self_cost:
            print(f"bench-callgrind.py: {path} holds no costs of {HARNESS}", file=sys.stderr)
            return 1
        groups, inclusive = split(self_cost, edges, HARNESS)
        reached, todo = set(), list(edges.get(HARNESS, {}))
        while todo:
            fn = todo.pop()
            if fn not in reached and fn != HARNESS:
                reached.add(fn)
                todo += list(edges.get(fn, {}))
        below = [(fn, inclusive.get(fn, 0)) for fn in reached]
        below.sort(key=lambda item: -item[1])
        result["cases"][case] = {
            "per_call": sum(groups.values()) / calls,
            "harness_per_call": self_cost[HARNESS] / calls,
            "groups": {g: groups[g] / calls for g in ORDER if g in groups},
            # Every event callgrind counted (with --cache-sim=yes: reads, first-level and
            # last-level misses), per call.
            "events_per_call": {e: v / calls for e, v in events.items()},
            "functions": [{"name": fn, "inclusive_per_call": cost / calls} for fn, cost in below[:12]],
        }
    with open(out, "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
