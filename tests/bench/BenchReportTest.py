#!/usr/bin/env python3
"""The benchmark page's verdicts, spread and noise flag, what bounds the missed goals, the
instruction split and the scripts' --help, on small runs made up here.

    BenchReportTest.py SCRIPTS_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = None


def repetitions(name, times_ns, **counters):
    """Google Benchmark's JSON entries for the repetitions of one benchmark."""
    runs = []
    for i, t in enumerate(times_ns):
        run = {"name": name, "run_name": name, "run_type": "iteration", "repetitions": len(times_ns),
               "repetition_index": i, "threads": 1, "iterations": 1000, "real_time": t, "cpu_time": t,
               "time_unit": "ns"}
        run.update(counters)
        runs.append(run)
    return runs


def write_run(folder, assert_filter=None, containers=None, instructions=None):
    context = {"date": "2026-01-01T00:00:00+00:00", "num_cpus": 2, "mhz_per_cpu": 2000,
               "load_avg": [0.1, 0.2, 0.3], "library_build_type": "release"}
    if assert_filter is not None:
        with open(os.path.join(folder, "assert_filter.json"), "w", encoding="utf-8") as f:
            json.dump({"context": context, "benchmarks": assert_filter}, f)
    if containers is not None:
        with open(os.path.join(folder, "containers.json"), "w", encoding="utf-8") as f:
            json.dump({"context": context, "benchmarks": containers}, f)
    if instructions is not None:
        with open(os.path.join(folder, "instructions.json"), "w", encoding="utf-8") as f:
            json.dump(instructions, f)


def report(folder, *options):
    page = os.path.join(folder, "page.md")
    subprocess.run([sys.executable, os.path.join(SCRIPTS, "bench-report.py"), *options, folder,
                    page, os.path.join(folder, "plot.png")], check=True, capture_output=True)
    with open(os.path.join(folder, "goals.json"), encoding="utf-8") as f:
        goals = json.load(f)
    with open(page, encoding="utf-8") as f:
        return {g["goal"]: g for g in goals["goals"]}, goals["noisy"], f.read()


def scratch():
    return tempfile.mkdtemp(dir=os.environ.get("IOCOMMON_TEST_TMP"))


class PageTest(unittest.TestCase):
    def test_verdicts_come_from_the_run(self):
        folder = scratch()
        # module/reference 0.80 exactly: a goal of at most 0.8 is met at its bound.
        # module/limit 4.0: above 3.
        write_run(folder, assert_filter=(
            repetitions("BM_Ignored_Module", [80.0, 80.0, 80.0], allocs_per_call=0.0) +
            repetitions("BM_Ignored_Reference", [100.0, 100.0, 100.0], allocs_per_call=1.0) +
            repetitions("BM_Ignored_Limit", [20.0, 20.0, 20.0], allocs_per_call=0.0)))
        goals, noisy, page = report(folder)
        self.assertFalse(noisy)
        self.assertIn("Quiet run", page)
        cases = [("ignored call: module / reference", "met", 0.8),
                 ("ignored call: module / limit", "missed", 4.0),
                 ("ignored call: heap allocations per call", "met", 0.0),
                 ("ignored call: instructions per call", "not measured", None),
                 ("ignored call on 2 threads: scaling / k", "not measured", None)]
        for goal, verdict, value in cases:
            with self.subTest(goal=goal):
                self.assertEqual(goals[goal]["verdict"], verdict)
                if value is not None:
                    self.assertAlmostEqual(goals[goal]["value"], value)
        # Only the current goals: none is kept from an earlier page beside its successor.
        self.assertEqual([g for g in goals if "earlier page" in g], [])

    def test_allocations_and_instructions(self):
        folder = scratch()
        write_run(folder, assert_filter=(
            repetitions("BM_Ignored_Module", [50.0, 50.0], allocs_per_call=1.0) +
            repetitions("BM_Ignored_Reference", [100.0, 100.0], allocs_per_call=1.0)),
                  instructions={"calls": 10, "groups": ["location", "other"], "cases": {
                      "ignored-module": {"per_call": 650.0, "harness_per_call": 8.0,
                                         "groups": {"location": 600.0, "other": 50.0}, "functions": []}}})
        goals, _, page = report(folder)
        self.assertEqual(goals["ignored call: heap allocations per call"]["verdict"], "missed")
        self.assertEqual(goals["ignored call: instructions per call"]["verdict"], "met")
        self.assertIn("| ignored call, module | 650 | 600 | 50 |", page)

    def test_the_assertion_rules_goals_are_against_the_ignored_call(self):
        folder = scratch()
        # Ten rules: 1.3 times the ignored call exactly, met at its bound; the repeat under
        # once: 1.6 times, above its 1.5.
        write_run(folder, assert_filter=(
            repetitions("BM_Ignored_Module", [100.0] * 3, allocs_per_call=1.0) +
            repetitions("BM_Ignored_Module_TenRules", [130.0] * 3, allocs_per_call=1.0) +
            repetitions("BM_Once_Module_Repeat", [160.0] * 3, allocs_per_call=0.0)),
                  instructions={"calls": 10, "groups": ["location", "other"], "cases": {
                      "ignored-module": {"per_call": 1300.0, "groups": {"location": 1000.0, "other": 300.0},
                                         "functions": []},
                      "ignored-ten-rules": {"per_call": 1600.0, "groups": {"location": 1000.0, "other": 600.0},
                                            "functions": []},
                      "once-repeat": {"per_call": 1100.0, "groups": {"location": 1000.0, "other": 100.0},
                                      "functions": []}}})
        goals, _, page = report(folder)
        ten = goals["assertion rules: ignored call with ten rules that match nothing / without rules"]
        self.assertEqual(ten["verdict"], "met")
        self.assertAlmostEqual(ten["value"], 1.3)
        once = goals["assertion rules: repeat dropped by once / ignored call"]
        self.assertEqual(once["verdict"], "missed")
        self.assertAlmostEqual(once["value"], 1.6)
        self.assertIn("| ignored call with ten rules that match nothing / without rules (module) | 1.30 ±0.0 % |", page)
        self.assertIn("| BM_Once_Module_Repeat | 160 ±0.0 % | 160 – 160 | 0.00 | 1,100 |", page)
        self.assertIn("| repeated assertion dropped by once, module | 1,100 | 1,000 | 100 |", page)
        bound = bounds_rows(page)["assertion rules: repeat dropped by once / ignored call"]
        self.assertIn("instructions per call: 1,100 (location 1,000, other 100) against the ignored call's 1,300", bound)
        self.assertNotIn("assertion rules: ignored call with ten rules", bounds_rows(page))

    def test_a_spread_above_five_percent_marks_the_run_noisy(self):
        folder = scratch()
        write_run(folder, containers=(
            repetitions("BM_HitShuffled_HashSet/16", [10.0, 10.0, 10.1]) +
            repetitions("BM_HitShuffled_BoostFlatSet/16", [5.0, 6.0, 7.0]) +
            repetitions("BM_Miss_HashSet/16", [10.0, 10.0, 10.0]) +
            repetitions("BM_Miss_BoostFlatSet/16", [10.0, 10.0, 10.0])))
        goals, noisy, page = report(folder)
        self.assertTrue(noisy)
        self.assertIn("**Noisy run**: 1 of 4 timed figures", page)
        self.assertIn("BM_HitShuffled_BoostFlatSet/16", page)
        hits = goals["hash set: hits (shuffled) / boost::unordered_flat_set, 16 keys"]
        # 10 / 6 is above 1.5, by less than the ratio's spread (the peer's cv of 17 %).
        self.assertEqual(hits["verdict"], "missed (within the spread)")
        self.assertAlmostEqual(hits["value"], 10.0 / 6.0)
        self.assertEqual(goals["hash set: misses / boost::unordered_flat_set, 16 keys"]["verdict"], "met")

    def test_build_is_timed_per_key(self):
        folder = scratch()
        write_run(folder, containers=(
            repetitions("BM_Build_HashSet/16", [4096.0] * 3, keys_per_iteration=4096.0,
                        bytes_per_key=90.0, heap_per_key=100.0) +
            repetitions("BM_Build_StdUnorderedSet/16", [2048.0] * 3, keys_per_iteration=4096.0,
                        bytes_per_key=100.0, heap_per_key=120.0) +
            repetitions("BM_Build_BoostFlatSet/16", [8192.0] * 3, keys_per_iteration=4096.0,
                        bytes_per_key=80.0, heap_per_key=90.0)))
        goals, _, page = report(folder)
        self.assertEqual(goals["hash set: build / std::unordered_set, 16 keys"]["verdict"], "missed")
        self.assertAlmostEqual(goals["hash set: build / std::unordered_set, 16 keys"]["value"], 2.0)
        self.assertEqual(goals["hash set: build / boost::unordered_flat_set, 16 keys"]["verdict"], "met")
        self.assertEqual(goals["hash set: bytes per key / std::unordered_set, 16 keys"]["verdict"], "met")
        self.assertIn("| 16 | 1.0 ±0.0 % | 0.5 ±0.0 % | 2.0 ±0.0 % | - | - | 2.00 ±0.0 % | 0.50 ±0.0 % |", page)


def write_json(folder, name, doc):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        json.dump(doc, f)


def bounds_rows(page):
    """Goal -> its row of the section on what bounds the missed goals (absent: no section)."""
    if "## What bounds the missed goals" not in page:
        return None
    section = page.split("## What bounds the missed goals", 1)[1].split("\n## ", 1)[0]
    rows = [line for line in section.splitlines() if line.startswith("| ") and not line.startswith("| goal |")]
    return {row[2:].split(" | ", 1)[0]: row for row in rows}


LAYOUT = {"inline_units": {"narrow": 28, "copy": 28, "join": 28},
          "key": {"expression_units": 21, "file_units": 25, "units": 46, "join_blocks": 1},
          "unistring_bytes": 64, "entry_bytes": 72, "std_string_bytes": 32, "std_node_bytes": 48,
          "std_inline_units": 7, "keys_longer": {"16": {"ours": 0.25, "std": 1.0}}}


class BoundsTest(unittest.TestCase):
    def missed_run(self, fastbin_bytes_left=0.0):
        folder = scratch()
        write_run(folder,
                  assert_filter=(repetitions("BM_Ignored_Module", [50.0] * 3, allocs_per_call=1.0) +
                                 repetitions("BM_Ignored_Reference", [100.0] * 3, allocs_per_call=1.0)),
                  containers=(
                      repetitions("BM_Build_HashSet/16", [4096.0] * 3, keys_per_iteration=4096.0,
                                  bytes_per_key=120.0, heap_per_key=130.0) +
                      repetitions("BM_Build_StdUnorderedSet/16", [2048.0] * 3, keys_per_iteration=4096.0,
                                  bytes_per_key=100.0, heap_per_key=120.0) +
                      repetitions("BM_Build_HashSet/1000", [2000.0] * 3, keys_per_iteration=1000.0) +
                      repetitions("BM_Build_BoostFlatSet/1000", [1000.0] * 3, keys_per_iteration=1000.0) +
                      repetitions("BM_Build_HashSet/100000", [300.0] * 3, keys_per_iteration=1.0) +
                      repetitions("BM_Build_BoostFlatSet/100000", [100.0] * 3, keys_per_iteration=1.0)),
                  instructions={"calls": 10, "groups": ["location", "key block", "other"], "cases": {
                      "ignored-module": {"per_call": 650.0, "harness_per_call": 8.0,
                                         "groups": {"location": 400.0, "key block": 200.0, "other": 50.0},
                                         "functions": []}}})
        write_json(folder, "layout.json", LAYOUT)
        write_json(folder, "instructions-build.json", {"calls": 100000, "groups": ["hash", "other"], "cases": {
            "build": {"per_call": 700.0, "groups": {"hash": 200.0, "other": 500.0},
                      "events_per_call": {"Ir": 700.0, "Dr": 120.0, "D1mr": 11.5}, "functions": []},
            "build-boost": {"per_call": 500.0, "groups": {"other": 500.0},
                            "events_per_call": {"Ir": 500.0, "Dr": 100.0, "D1mr": 5.25}, "functions": []}}})
        # Without fastbins ours builds as fast as the standard set: 1.00 against 2.00.
        write_json(folder, "fastbins-off.json", {"context": {}, "benchmarks": (
            repetitions("BM_Build_HashSet/16", [3072.0] * 3, keys_per_iteration=4096.0,
                        fastbin_bytes=fastbin_bytes_left) +
            repetitions("BM_Build_StdUnorderedSet/16", [3072.0] * 3, keys_per_iteration=4096.0,
                        fastbin_bytes=0.0))})
        return report(folder)

    def test_each_missed_goal_names_the_figure_of_the_run_that_bounds_it(self):
        goals, _, page = self.missed_run()
        rows = bounds_rows(page)
        cases = [
            ("ignored call: heap allocations per call",
             ["the key is 46 units (expression 21 + file name 25), the string's inline room 28 units",
              "takes 1 block", "that block costs 200 of the call's 650 instructions", "| bench_layout, callgrind"]),
            ("hash set: build / std::unordered_set, 16 keys",
             ["without glibc's fastbins 1.00 ±0.0 %", "with them 2.00 ±0.0 % (the goal's figure)", "mxfast=0"]),
            ("hash set: bytes per key / std::unordered_set, 16 keys",
             ["entry 72 bytes", "node of 48", "ours 25 % (longer than 28 units), std 100 % (longer than 7)"]),
            ("hash set: build / boost::unordered_flat_set, 100,000 keys",
             ["instructions ours 700 (other 500, hash 200) against boost's 500",
              "first-level data read misses 11.50 against 5.25", "| callgrind's cache simulation"]),
            # Nothing in the run bounds it: the hand-written notes do.
            ("hash set: build / boost::unordered_flat_set, 1,000 keys", ["see benchmarks-notes.md"]),
        ]
        for goal, parts in cases:
            with self.subTest(goal=goal):
                self.assertTrue(goals[goal]["verdict"].startswith("missed"))
                self.assertIn(goal, rows)
                for part in parts:
                    self.assertIn(part, rows[goal])
        # One row for each missed goal, and none for the others.
        missed = {g for g, item in goals.items() if item["verdict"].startswith("missed")}
        self.assertEqual(set(rows), missed)
        self.assertNotIn("ignored call: module / reference", rows)
        self.assertNotIn("did not take", page)

    def test_fastbins_left_in_the_rerun_say_the_switch_did_not_take(self):
        _, _, page = self.missed_run(fastbin_bytes_left=4096.0)
        self.assertIn("the switch did not take", bounds_rows(page)["hash set: build / std::unordered_set, 16 keys"])

    def test_a_run_that_misses_nothing_has_no_such_section(self):
        folder = scratch()
        write_run(folder, assert_filter=(repetitions("BM_Ignored_Module", [50.0] * 3, allocs_per_call=0.0) +
                                         repetitions("BM_Ignored_Reference", [100.0] * 3, allocs_per_call=1.0)))
        write_json(folder, "layout.json", LAYOUT)
        _, _, page = report(folder)
        self.assertIsNone(bounds_rows(page))


class GoalsFileTest(unittest.TestCase):
    RATIO = {"program": "bench_assert_filter", "time": "BM_Ignored_Module",
             "over": "BM_Ignored_Reference"}

    def run_with_goals(self, rows):
        folder = scratch()
        write_run(folder, assert_filter=(
            repetitions("BM_Ignored_Module", [50.0] * 3, allocs_per_call=1.0) +
            repetitions("BM_Ignored_Reference", [100.0] * 3, allocs_per_call=1.0)))
        goals_file = os.path.join(folder, "goals-file.json")
        with open(goals_file, "w", encoding="utf-8") as f:
            f.write(rows if isinstance(rows, str) else json.dumps({"goals": rows}))
        return folder, goals_file

    def test_the_goals_and_their_targets_come_from_the_file(self):
        bytes_per_key = {"program": "bench_containers", "counter": "bytes_per_key",
                         "of": "BM_Build_HashSet/{keys}"}
        folder, goals_file = self.run_with_goals([
            {"goal": "module / reference", "at most": 0.4, "figure": self.RATIO,
             "bound": "instructions against the peer"},
            {"goal": "module / reference, at least", "at least": 0.4, "figure": self.RATIO},
            {"goal": "bytes per key, {keys:,} keys", "at most": 0.9, "keys": [16, 1000],
             "figure": bytes_per_key}])
        goals, _, page = report(folder, "--goals", goals_file)
        self.assertEqual(list(goals), ["module / reference", "module / reference, at least",
                                       "bytes per key, 16 keys", "bytes per key, 1,000 keys"])
        self.assertEqual(goals["module / reference"]["verdict"], "missed")
        self.assertEqual(goals["module / reference, at least"]["verdict"], "met")
        self.assertIn("| module / reference | 0.50 ±0.0 % | ≤ 0.4 | **missed** "
                      "| bench_assert_filter |", page)
        # No instruction counts in the run: its bound points at the notes.
        self.assertIn("see benchmarks-notes.md", bounds_rows(page)["module / reference"])

    def test_a_bad_goals_file_is_named_with_the_goal_and_writes_nothing(self):
        time = {"program": "bench_assert_filter", "time": "BM_Ignored_Module"}
        cases = [("{", "goals-file.json: "),
                 ([{"goal": "g", "at most": 1, "at least": 0, "figure": time}],
                  "goal 1 ('g'): needs one number"),
                 ([{"goal": "g", "at most": 1, "figure": time, "bound": "luck"}],
                  "unknown bound 'luck'"),
                 ([{"goal": "g", "at most": 1, "figure": dict(time, program="bench_other")}],
                  "unknown program 'bench_other'"),
                 ([{"goal": "g", "at most": 1, "figure": {"time": "BM_Ignored_Module"}}],
                  "a time figure takes"),
                 ([{"goal": "g", "at most": 1, "figure": time, "bound": "hits"}],
                  "the bound 'hits' needs keys"),
                 ([{"goal": "g {keys}", "at most": 1, "figure": time}],
                  "goal 1 ('g {keys}'): a name asks"),
                 ([{"goal": "g {keys.size}", "at most": 1, "figure": time, "keys": [16]}],
                  "goal 1 ('g {keys.size}'): a name asks")]
        for rows, message in cases:
            with self.subTest(message=message):
                folder, goals_file = self.run_with_goals(rows)
                page = os.path.join(folder, "page.md")
                done = subprocess.run([sys.executable, os.path.join(SCRIPTS, "bench-report.py"),
                                       "--goals", goals_file, folder, page,
                                       os.path.join(folder, "plot.png")],
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(page))
                self.assertFalse(os.path.exists(os.path.join(folder, "goals.json")))


class CallgrindTest(unittest.TestCase):
    # MeasuredCalls -> handler -> Location ctor -> strlen, handler -> malloc, and a helper
    # called from both the location and the key build: its cost is shared out by caller.
    PROFILE = """# callgrind format
version: 1
positions: line
events: Ir
fn=(1) MeasuredCalls
0 20
cfn=(2) OAH::FilteringAssertHandler(char const*, char const*, int)
calls=10 0
0 1000
fn=(2)
0 100
cfn=(3) IO::Location::Location(char const*)
calls=10 0
0 500
cfn=(4) malloc
calls=10 0
0 200
cfn=(6) VQ::UniString::UniString(char const*, VQCharCode)
calls=10 0
0 200
fn=(3)
0 300
cfn=(5) __strlen_avx2
calls=10 0
0 100
cfn=(7) CopyUnits
calls=10 0
0 100
fn=(4)
0 200
fn=(5)
0 100
fn=(6)
0 100
cfn=(7)
calls=10 0
0 100
fn=(7)
0 200
"""

    def test_each_instruction_goes_to_its_nearest_group(self):
        folder = scratch()
        profile = os.path.join(folder, "callgrind.out")
        with open(profile, "w", encoding="utf-8") as f:
            f.write(self.PROFILE)
        out = os.path.join(folder, "instructions.json")
        subprocess.run([sys.executable, os.path.join(SCRIPTS, "bench-callgrind.py"), out, "10",
                        f"ignored-module={profile}"], check=True, capture_output=True)
        with open(out, encoding="utf-8") as f:
            case = json.load(f)["cases"]["ignored-module"]
        self.assertEqual(case["groups"], {"location": 50.0, "key build": 20.0, "key block": 20.0, "other": 10.0})
        self.assertEqual(case["per_call"], 100.0)
        self.assertEqual(case["harness_per_call"], 2.0)
        self.assertEqual(case["events_per_call"], {"Ir": 100.0})
        self.assertEqual(case["functions"][0]["name"], "OAH::FilteringAssertHandler(char const*, char const*, int)")


class HelpTest(unittest.TestCase):
    def test_help_goes_to_standard_output_and_does_nothing_else(self):
        for script in ("bench", "bench-report.py", "bench-callgrind.py"):
            for option in ("--help", "-h"):
                with self.subTest(script=script, option=option):
                    done = subprocess.run([os.path.join(SCRIPTS, script), option], capture_output=True,
                                          text=True, timeout=30, env=dict(os.environ, PATH="/usr/bin:/bin"))
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertIn("usage", done.stdout.lower())
                    self.assertEqual(done.stderr, "")

    def test_bad_options_are_usage_errors(self):
        for args in (["--bogus"], ["--compare", "only-one.json"], ["--update-docs", "--quick"]):
            with self.subTest(args=args):
                done = subprocess.run([os.path.join(SCRIPTS, "bench")] + args, capture_output=True, text=True,
                                      timeout=30)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.startswith("scripts/bench: "), done.stderr)


if __name__ == "__main__":
    SCRIPTS = sys.argv.pop(1)
    unittest.main()
