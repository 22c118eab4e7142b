"""What bounds the missed goals: for each, the figure of the same run that bounds it, by the
rule its "bound" in the goals file names. Why the figure bounds the goal is written by hand
in docs/benchmarks-notes.md; a rule whose figure the run lacks points there."""
from .markdown import cell_ratio, fmt_num, paragraphs, split_of, table
from .run import CALLGRIND, INSTRUCTIONS_OF, LABELS, counter, per_key_ns, ratio

NOTES = "see benchmarks-notes.md"
CACHE_SIM = "callgrind's cache simulation (bench_instructions)"


def counted_pair(describe):
    """A rule on the instructions of the goal's two timed calls (their bench_instructions
    cases), which describe(ours, other, other's case name) puts into words."""
    def rule(goal, run):
        cases = run.cases
        ours, other = (INSTRUCTIONS_OF.get(goal.figure[name]) for name in ("time", "over"))
        if ours in cases and other in cases:
            return describe(cases[ours], cases[other], other), CALLGRIND
        return None
    return rule


def against_the_peer(module, peer, case):
    return (f"instructions per call: module {fmt_num(module['per_call'], 0)} against "
            f"{case.split('-', 1)[1]} {fmt_num(peer['per_call'], 0)}; the module's largest "
            f"groups: {split_of(module, 4)}")


def against_the_ignored_call(ours, module, _):
    return (f"instructions per call: {fmt_num(ours['per_call'], 0)} ({split_of(ours, 4)}) "
            f"against the ignored call's {fmt_num(module['per_call'], 0)} "
            f"({split_of(module, 4)})")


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
    return (f"instructions per call by group: {split_of(case)}", CALLGRIND) if case else None


def simulated(ours, boost):
    """The cache-simulated events per call of both cases, or None where either lacks them."""
    if not ours or not boost:
        return None
    e, b = ours.get("events_per_call", {}), boost.get("events_per_call", {})
    return (e, b) if "D1mr" in e and "D1mr" in b else None


def lookups(what):
    """At 100,000 keys and more the cache-simulated misses, below that the instructions."""
    def rule(goal, run):
        cases = run.cases
        if goal.keys >= 100000:
            events = simulated(cases.get(f"{what}-100k"), cases.get(f"{what}-boost-100k"))
            if not events:
                return None
            e, b = events
            return (f"first-level data read misses per {what} at 100,000 keys: ours "
                    f"{fmt_num(e['D1mr'], 2)} against boost's {fmt_num(b['D1mr'], 2)}; "
                    f"data reads {fmt_num(e.get('Dr'), 0)} against {fmt_num(b.get('Dr'), 0)}",
                    CACHE_SIM)
        ours, boost = cases.get(what), cases.get(f"{what}-boost")
        if ours and boost:
            return (f"instructions per {what} at 1,000 keys: ours {fmt_num(ours['per_call'], 0)} "
                    f"({split_of(ours)}) against boost's {fmt_num(boost['per_call'], 0)}",
                    CALLGRIND)
        return None
    return rule


def fastbins(goal, run):
    """The goal's two benchmarks as run again without glibc's fastbins (16 keys only)."""
    ours, peer = goal.figure["time"], goal.figure["over"]
    with_them = ratio(run.ct.stat(ours, per_key_ns), run.ct.stat(peer, per_key_ns))
    without = ratio(run.off.stat(ours, per_key_ns), run.off.stat(peer, per_key_ns))
    if not with_them or not without:
        return None
    container = peer.split("_", 2)[-1].split("/")[0]
    label = LABELS.get(container, container)
    text = (f"ours / {label} without glibc's fastbins {cell_ratio(without)} (the two run again "
            f"with mxfast=0), with them {cell_ratio(with_them)} (the goal's figure)")
    left = [run.off.stat(name, counter("fastbin_bytes")) for name in (ours, peer)]
    if any(s is not None and s.known and s.max > 0 for s in left):
        text += " (but the fastbins were not off: the switch did not take)"
    return text, "bench_containers, and again with GLIBC_TUNABLES=glibc.malloc.mxfast=0"


def build(goal, run):
    """At 100,000 keys and more the cache-simulated build beside boost's, at 16 the fastbins."""
    ours, boost = run.build_cases.get("build"), run.build_cases.get("build-boost")
    events = simulated(ours, boost)
    if goal.keys >= 100000 and events:
        e, b = events
        return (f"per key added while building 100,000 keys: instructions ours "
                f"{fmt_num(ours['per_call'], 0)} ({split_of(ours, 3)}) against boost's "
                f"{fmt_num(boost['per_call'], 0)}; first-level data read misses "
                f"{fmt_num(e['D1mr'], 2)} against {fmt_num(b['D1mr'], 2)}", CACHE_SIM)
    return fastbins(goal, run)


def machine_load(goal, run):
    header = run.run
    if not header.get("load_start") or not header.get("cores"):
        return None
    load = header["load_start"][0]
    end = header.get("load_end") or [float("nan")]
    return (f"the machine's load average over one minute {load:.2f} at the start and "
            f"{end[0]:.2f} at the end, on {header['cores']} cores; {NOTES}", "the run's header")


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
RULES = {"instructions against the peer": (counted_pair(against_the_peer), ("time", "over")),
         "instructions against the ignored call": (counted_pair(against_the_ignored_call),
                                                   ("time", "over")),
         "key block": (key_block, ("of",)),
         "instruction split": (instruction_split, ("instructions",)),
         "hits": (lookups("hit"), ("keys",)), "misses": (lookups("miss"), ("keys",)),
         "build": (build, ("keys", "time", "over")), "fastbins": (fastbins, ("time", "over")),
         "machine load": (machine_load, ()), "bytes": (bytes_per_key, ("keys",))}


def bound_of(goal, run):
    """(figure that bounds the goal, where it comes from), from this run's own data."""
    rule = RULES[goal.bound][0] if goal.bound else None
    return (rule and rule(goal, run)) or (NOTES, "")


def section(missed, run, lines):
    """missed: the goals the run missed, in the page's order."""
    if not missed:
        return
    paragraphs(lines, "## What bounds the missed goals",
               "For each goal this run missed, the figure of the same run that bounds it. "
               "Why it does is in benchmarks-notes.md.")
    rows = []
    previous = None
    for goal in missed:
        figure, source = bound_of(goal, run)
        # A figure that bounds several goals in a row (the sizes from 100,000 keys up share
        # the simulation at 100,000) is written out once.
        shown = "as above" if (figure, source) == previous and figure != NOTES else figure
        rows.append([goal.name, shown, source])
        previous = (figure, source)
    table(lines, ["goal", "figure that bounds it", "from"], rows, ["---", "---", "---"])
