"""What bounds the missed goals: for each, the figure of the same run that bounds it, by the
rule its "bound" in the goals file names. Why the figure bounds the goal is written by hand
in docs/benchmarks-notes.md; a rule whose figure the run lacks points there."""
from .page import cell_ratio, fmt_num, split_of
from .run import CALLGRIND, INSTRUCTIONS_OF, LABELS, per_key_ns, ratio

NOTES = "see benchmarks-notes.md"
CACHE_SIM = "callgrind's cache simulation (bench_instructions)"


def counted(goal, run):
    """The instructions of the goal's two timed calls (their bench_instructions cases), each
    beside the other: against the peer, or the assertion rules' calls against the ignored one."""
    ours, other = (run.cases.get(INSTRUCTIONS_OF.get(goal.figure[n])) for n in ("time", "over"))
    if not ours or not other:
        return None
    if goal.bound == "instructions against the peer":
        peer = INSTRUCTIONS_OF[goal.figure["over"]].split("-", 1)[1]
        return (f"instructions per call: module {fmt_num(ours['per_call'], 0)} against {peer} "
                f"{fmt_num(other['per_call'], 0)}; the module's largest groups: "
                f"{split_of(ours, 4)}", CALLGRIND)
    return (f"instructions per call: {fmt_num(ours['per_call'], 0)} ({split_of(ours, 4)}) "
            f"against the ignored call's {fmt_num(other['per_call'], 0)} "
            f"({split_of(other, 4)})", CALLGRIND)


def key_block(goal, run):
    layout, module = run.layout, run.cases.get(INSTRUCTIONS_OF.get(goal.figure["of"]))
    if not layout:
        return None
    key, room = layout["key"], layout["inline_units"]["join"]
    text = (f"the key is {key['units']} units (expression {key['expression_units']} + file "
            f"name {key['file_units']}), the string's inline room {room} units (the longest join "
            f"that makes no heap block), so the key's join takes {key['join_blocks']} block")
    if module and "key block" in module.get("groups", {}):
        text += (f"; that block costs {fmt_num(module['groups']['key block'], 0)} of the call's "
                 f"{fmt_num(module['per_call'], 0)} instructions (key block)")
    return text, "bench_layout" + (", " + CALLGRIND if module else "")


def instruction_split(goal, run):
    case = run.cases.get(goal.figure["instructions"])
    return case and (f"instructions per call by group: {split_of(case)}", CALLGRIND)


def simulated(*cases):
    """The cache-simulated events per call of each case, or None where one lacks them."""
    events = [(case or {}).get("events_per_call", {}) for case in cases]
    return events if all("D1mr" in e for e in events) else None


def lookups(goal, run):
    """At 100,000 keys and more the cache-simulated misses, below that the instructions."""
    what, cases = {"hits": "hit", "misses": "miss"}[goal.bound], run.cases
    if goal.keys >= 100000:
        events = simulated(cases.get(f"{what}-100k"), cases.get(f"{what}-boost-100k"))
        return events and (
            f"first-level data read misses per {what} at 100,000 keys: ours "
            f"{fmt_num(events[0]['D1mr'], 2)} against boost's {fmt_num(events[1]['D1mr'], 2)}; "
            f"data reads {fmt_num(events[0].get('Dr'), 0)} against "
            f"{fmt_num(events[1].get('Dr'), 0)}", CACHE_SIM)
    ours, boost = cases.get(what), cases.get(f"{what}-boost")
    return ours and boost and (
        f"instructions per {what} at 1,000 keys: ours {fmt_num(ours['per_call'], 0)} "
        f"({split_of(ours)}) against boost's {fmt_num(boost['per_call'], 0)}", CALLGRIND)


def fastbins(goal, run):
    """The goal's two benchmarks as run again without glibc's fastbins (16 keys only)."""
    ours, peer = goal.figure["time"], goal.figure["over"]
    with_them = ratio(run.ct.stat(ours, per_key_ns), run.ct.stat(peer, per_key_ns))
    without = ratio(run.off.stat(ours, per_key_ns), run.off.stat(peer, per_key_ns))
    if not with_them or not without:
        return None
    container = peer.split("_", 2)[-1].split("/")[0]
    text = (f"ours / {LABELS.get(container, container)} without glibc's fastbins "
            f"{cell_ratio(without)} (the two run again with mxfast=0), with them "
            f"{cell_ratio(with_them)} (the goal's figure)")
    left = [run.off.stat(name, "fastbin_bytes") for name in (ours, peer)]
    if any(s is not None and s.known and s.max > 0 for s in left):
        text += " (but the fastbins were not off: the switch did not take)"
    return text, "bench_containers, and again with GLIBC_TUNABLES=glibc.malloc.mxfast=0"


def build(goal, run):
    """At 100,000 keys and more the cache-simulated build beside boost's, at 16 the fastbins."""
    ours, boost = run.build_cases.get("build"), run.build_cases.get("build-boost")
    events = simulated(ours, boost)
    if goal.keys < 100000 or not events:
        return fastbins(goal, run)
    return (f"per key added while building 100,000 keys: instructions ours "
            f"{fmt_num(ours['per_call'], 0)} ({split_of(ours, 3)}) against boost's "
            f"{fmt_num(boost['per_call'], 0)}; first-level data read misses "
            f"{fmt_num(events[0]['D1mr'], 2)} against {fmt_num(events[1]['D1mr'], 2)}", CACHE_SIM)


def machine_load(goal, run):
    header = run.run
    if not header.get("load_start") or not header.get("cores"):
        return None
    end = (header.get("load_end") or [float("nan")])[0]
    return (f"the machine's load average over one minute {header['load_start'][0]:.2f} at the "
            f"start and {end:.2f} at the end, on {header['cores']} cores; {NOTES}",
            "the run's header")


def bytes_per_key(goal, run):
    layout = run.layout
    if not layout:
        return None
    share = layout.get("keys_longer", {}).get(str(goal.keys))
    text = (f"entry {layout['entry_bytes']} bytes (a whole VQ::UniString of "
            f"{layout['unistring_bytes']} and the chain pointer) against std::unordered_set's node "
            f"of {layout['std_node_bytes']}")
    if share:
        text += (f"; keys whose text takes a block of its own: ours {share['ours'] * 100:.0f} % "
                 f"(longer than {layout['inline_units']['copy']} units), "
                 f"std {share['std'] * 100:.0f} % (longer than {layout['std_inline_units']})")
    return text, "bench_layout"


# The names a goal's "bound" may take, each with what the goal must give it: the figure's
# names (or "keys"). A rule takes what it compares from the goal's figure, so a goal of the
# same kind on other benchmarks needs no new rule.
RULES = {"instructions against the peer": (counted, ("time", "over")),
         "instructions against the ignored call": (counted, ("time", "over")),
         "key block": (key_block, ("of",)),
         "instruction split": (instruction_split, ("instructions",)),
         "hits": (lookups, ("keys",)), "misses": (lookups, ("keys",)),
         "build": (build, ("keys", "time", "over")), "fastbins": (fastbins, ("time", "over")),
         "machine load": (machine_load, ()), "bytes": (bytes_per_key, ("keys",))}


def rows(missed, run):
    """[goal, figure that bounds it, where it comes from] for each goal of `missed` (in the
    page's order), from this run's own data."""
    rows, previous = [], None
    for goal in missed:
        figure, source = (goal.bound and RULES[goal.bound][0](goal, run)) or (NOTES, "")
        # A figure that bounds several goals in a row (the sizes from 100,000 keys up share
        # the simulation at 100,000) is written out once.
        shown = "as above" if (figure, source) == previous and figure != NOTES else figure
        rows.append([goal.name, shown, source])
        previous = (figure, source)
    return rows
