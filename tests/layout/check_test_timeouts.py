#!/usr/bin/env python3
# python3 check_test_timeouts.py CTEST BUILD_DIR
# Fails, naming them, when tests registered in the build folder have no
# time-out: such a test that hangs would stall the whole run unnamed.
import json
import subprocess
import sys

ctest, build = sys.argv[1:3]
listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True, capture_output=True, text=True)
tests = json.loads(listing.stdout)["tests"]
missing = [t["name"] for t in tests if not any(p["name"] == "TIMEOUT" for p in t.get("properties", []))]
if missing:
    print(f"{len(missing)} of {len(tests)} tests have no time-out:")
    for name in missing:
        print("  " + name)
    sys.exit(1)
print(f"All {len(tests)} tests have a time-out.")
