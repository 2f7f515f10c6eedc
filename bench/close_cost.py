#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the wait for a closing window's last frame (application/WaylandFrameSync.h)
adds to a close on Wayland, side by side: runs of the program with the wait
and without it, in turn, on one desktop, each closing the dialog, the error
box and the main window by Space as the race test does (tests/e2e/
close_race.py, without its widener). A close is timed in the program's
Wayland log, from the key's release to the window's xdg_toplevel.destroy.

    bench/close_cost.py weston --program build/app/veletlen --forms forms --out DIR   # or kwin, sway

RUNS (10 by default) runs each way; prints the median, the 10th and 90th
percentiles and the largest time of each, and the ratio of the medians;
a run that dies (Qt's race, seldom without the widener) is left out and
counted.
"""

import os
import re
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "e2e"))

from close_race import runs  # noqa: E402
from desktops import KWin, Sway  # noqa: E402
from harness import WaylandSession, on, run_cases  # noqa: E402

RELEASE = re.compile(r"^\[\s*(\d+\.\d+)\]\s+wl_keyboard@\d+\.key\(\d+, \d+, 57, 0\)")  # Space let go
DESTROY = re.compile(r"^\[\s*(\d+\.\d+)\]\s+-> xdg_toplevel@\d+\.destroy\(\)")


def closes(log):
    """The milliseconds from each release of Space to the next window's end."""
    found, released = [], None
    for line in log.splitlines():
        if match := RELEASE.match(line):
            released = float(match.group(1))
        elif (match := DESTROY.match(line)) and released is not None:
            found.append(float(match.group(1)) - released)
            released = None
    return found


def cost(s):
    times, deaths = {"with": [], "without": []}, {"with": 0, "without": 0}
    for run in range(int(os.environ.get("RUNS", "10"))):
        # In turn, each way first every other run.
        for way in ("with", "without") if run % 2 == 0 else ("without", "with"):
            env = dict(s.wayland_env, **({"VELETLEN_TEST_NO_FRAME_SYNC": "1"} if way == "without" else {}))
            _, _, death = runs(s, env, 1)
            if death:  # Qt's race, unwidened: left out, but counted
                deaths[way] += 1
                continue
            times[way] += closes(s.program_log())
    for way, found in times.items():
        found.sort()
        at = lambda share: found[min(len(found) - 1, int(share * len(found)))]
        print(f"{way} the wait: {deaths[way]} runs died; {len(found)} closes, median {statistics.median(found):.2f} ms, "
              f"10 % {at(0.1):.2f}, 90 % {at(0.9):.2f}, largest {found[-1]:.2f}")
    print(f"median with / without: {statistics.median(times['with']) / statistics.median(times['without']):.2f}")


case_weston = on(WaylandSession)(lambda s: cost(s))
case_kwin = on(KWin)(lambda s: cost(s))
case_sway = on(Sway)(lambda s: cost(s))

if __name__ == "__main__":
    sys.exit(run_cases(globals()))
