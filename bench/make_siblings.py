#!/usr/bin/env python3
"""Writes a navigation database whose one level-2 row holds COUNT siblings, for the title-search
benchmark: record 2 the root (level 0), record 3 its child (level 1), records 4 to COUNT + 3 the
siblings "Sibling 1" to "Sibling COUNT".

Usage: make_siblings.py COUNT NAVFILE TCHFILE
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
import navbuild  # noqa: E402


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    count = int(argv[1])
    lines = ["%L0 24", "%L1 40", "Root | index.htm", "  Types | types.htm"]
    lines += ["    Sibling %d | pages/page%d.htm" % (i, i) for i in range(1, count + 1)]
    nav, tch, _ = navbuild.build("\n".join(lines) + "\n")
    with open(argv[2], "wb") as f:
        f.write(nav)
    with open(argv[3], "wb") as f:
        f.write(tch)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
