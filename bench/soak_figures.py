#!/usr/bin/env python3
"""Turns a soak's resource lines into the figures of the row `soak`.

    ... | soak_figures.py CASE

Reads the lines of the module host's soak ("before <resources>", "after <resources>") or
of the browser host with --resources ("resources after round N: <resources>"), where
<resources> is "tls=.. fls=.. threads=.. handles=.. committed=..". The first and the last
such line are compared; prints what the rounds between them left behind as figure lines
(see bench/harness/BenchHarness.h) named CASE/<what>.
"""
import re
import sys

RESOURCES = re.compile(r"tls=(\d+) fls=(\d+) threads=(\d+) handles=(\d+) committed=(\d+)")


def main(case):
    found = [tuple(int(v) for v in m.groups()) for m in map(RESOURCES.search, sys.stdin) if m]
    if len(found) < 2:
        sys.exit(f"soak_figures.py: {case}: fewer than two resource lines")
    first, last = found[0], found[-1]
    print(f"figure soak {case}/tls-slots-lost {first[0] - last[0]} slots")
    print(f"figure soak {case}/fls-slots-lost {first[1] - last[1]} slots")
    print(f"figure soak {case}/threads-added {last[2] - first[2]} threads")
    print(f"figure soak {case}/handles-added {last[3] - first[3]} handles")
    print(f"figure soak {case}/committed-growth {(last[4] - first[4]) / 1024:g} KiB")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
