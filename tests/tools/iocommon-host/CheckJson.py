#!/usr/bin/env python3
"""Checks one --json output of the driver with Python's own json module.

    CheckJson.py OUTPUT EXPECTED [README]

OUTPUT must be strict UTF-8 holding exactly one JSON object on one line, and equal to
the JSON in EXPECTED, in which an object {"bytes_hex": "..."} stands for the string that
those bytes decode to with errors="replace" (U+FFFD for each ill-formed part). With
README, every key of the output must be named in backticks in its driver section.
"""
import json
import re
import sys


def expected_value(value):
    if isinstance(value, dict):
        if set(value) == {"bytes_hex"}:
            return bytes.fromhex(value["bytes_hex"]).decode("utf-8", "replace")
        return {key: expected_value(item) for key, item in value.items()}
    if isinstance(value, list):
        return [expected_value(item) for item in value]
    return value


def keys(value):
    if isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from keys(item)
    elif isinstance(value, list):
        for item in value:
            yield from keys(item)


def main(argv):
    with open(argv[1], "rb") as f:
        raw = f.read()
    problems = []
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        print(f"output is not UTF-8: {error}")
        return 1
    if not text.endswith("\n") or "\n" in text[:-1]:
        problems.append("output is not exactly one line")
    try:
        found = json.loads(text)
    except json.JSONDecodeError as error:
        print(f"output is not JSON: {error}\n{text}")
        return 1
    if not isinstance(found, dict):
        problems.append("output is not a JSON object")
    with open(argv[2], encoding="utf-8") as f:
        expected = expected_value(json.load(f))
    if found != expected:
        problems.append("output differs\nexpected: " + ascii(expected) + "\nfound:    " + ascii(found))
    if len(argv) > 3:
        with open(argv[3], encoding="utf-8") as f:
            readme = f.read()
        section = re.search(r"^## The driver\n(.*?)(?=^## )", readme, re.M | re.S)
        documented = section.group(1) if section else ""
        for key in keys(found):
            if f"`{key}`" not in documented:
                problems.append(f"key {key!r} is not documented in the README's driver section")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
