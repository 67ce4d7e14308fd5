#!/usr/bin/env python3
"""Tallies the JUnit files ctest wrote (--output-junit): one line per test
skipped, with the reason the test gave (GoogleTest's GTEST_SKIP message),
then the closing line `tests: N passed, M failed, K skipped`.

    scripts/ctest-tally.py LABEL=FILE.xml [LABEL=FILE.xml ...]
"""
import sys
import xml.etree.ElementTree as ET


def skip_reason(output):
    """The message GoogleTest printed under its `Skipped` line, or a word."""
    lines = (output or "").splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith("Skipped") and i + 1 < len(lines):
            reason = lines[i + 1].strip()
            if reason and not reason.startswith("["):
                return reason
    return "no reason given"


def main(arguments):
    passed = failed = skipped = 0
    for argument in arguments:
        label, _, path = argument.partition("=")
        for case in ET.parse(path).getroot().iter("testcase"):
            status = case.get("status", "run")
            if status == "skipped" or case.find("skipped") is not None:
                skipped += 1
                output = "".join(x.text or "" for x in case.iter("system-out"))
                print(f"skipped ({label}): {case.get('name')}: "
                      f"{skip_reason(output)}")
            elif status == "fail" or case.find("failure") is not None:
                failed += 1
            else:
                passed += 1
    print(f"tests: {passed} passed, {failed} failed, {skipped} skipped")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
