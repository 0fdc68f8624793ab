#!/usr/bin/env python3
"""Benchmarks build/zolv on a large documentation set against the tools a user would reach
for. Every case runs as a whole process, as a web server starts it (a clean CGI environment,
standard output to /dev/null), many times and interleaved with the other cases, so that the
ratios compare runs made side by side. Before timing, each case's response is checked once.

    bench/run_bench.py                      # make the set in a temporary directory, run, delete it
    bench/run_bench.py --data /tmp/docset   # make the set there once and keep it for later runs
    bench/run_bench.py --smoke              # small set, few runs: checks that every case works
    bench/run_bench.py --profile expand-sibling   # one run under callgrind, top functions
"""

import argparse
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_docset  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERER_HOST = "http://localhost/cgi-bin/"


class Case:
    def __init__(self, name, argv, env=None, status=0, check=None, note="", damaged=False):
        self.name, self.argv, self.env, self.status, self.check = name, argv, env, status, check
        self.note = note
        self.damaged = damaged  # a damaged file: --compare expects other answers than before
        self.wall, self.cpu = [], []
        self.problem = None


def tool(name):
    path = shutil.which(name)
    if not path:
        sys.exit(f"{name} is not installed")
    return path


def cgi_env(data, zolv, path_info=None, referer=None):
    """The environment a web server gives the program: no PATH, no locale of the caller."""
    env = {
        "REQUEST_METHOD": "GET",
        "CONTENT_LENGTH": "0",
        "SERVER_SOFTWARE": "lighttpd/1.4.69",
        "REMOTE_ADDR": "127.0.0.1",
        "SCRIPT_NAME": "/cgi-bin/zolv",
        "ZOLV_HLP": data,
        "NLSPATH": os.path.join(os.path.dirname(zolv), "catalog", "%N"),
        "LANG": "C",
    }
    # A sanitizer build's options pass through, as the test runner sets them.
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    if path_info is not None:
        env["PATH_INFO"] = path_info
    if referer is not None:
        env["HTTP_REFERER"] = referer
    return env


def edition_program(folder, program, name="qnczolv"):
    """A link named after a named edition, so that the program runs as that edition."""
    os.makedirs(folder, exist_ok=True)
    link = os.path.join(folder, name)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(program, link)
    return link


def write_registry(path, data, keys):
    """A registry export file of `keys` key lines, with the edition's root in the last key."""
    root = data.replace("/", "\\\\")
    lines = ["Windows Registry Editor Version 5.00", ""]
    lines += [f"[HKEY_CURRENT_USER\\Software\\Filler\\Key{i:05d}]" for i in range(keys)]
    lines += ["[HKEY_CURRENT_USER\\SOFTWARE\\Orv\\Quenterra C++\\4.0\\HLP]",
              f'"HTML_DOC_ROOT"="{root}"']
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def member_bytes(archive, member):
    return subprocess.run([tool("unzip"), "-p", archive, member], check=True,
                          capture_output=True).stdout


# ----- checks of the responses ----------------------------------------------------------------

def expect_equal(expected):
    def check(out):
        if out == expected:
            return None
        return (f"response differs from the expected {len(expected)} bytes "
                f"(got {len(out)}, first difference at byte "
                f"{next((i for i, (a, b) in enumerate(zip(out, expected)) if a != b), min(len(out), len(expected)))})")
    return check


def expect_page(page, file, node):
    """The page itself behind its header lines, with one refresh that synchronises the tree."""
    header = b"Window-target: content\r\nContent-Type: text/html\r\n\r\n"
    climb = b"../" * (file.count(b"/") + 1 + 2 - 1)
    meta = re.compile(rb'<meta http-equiv="Refresh" content="[0-9]+;URL=' + re.escape(
        climb + b"ExpandH/" + node + b"/" + file + b"#" + node) + rb'">')

    def check(out):
        if not out.startswith(header):
            return f"header lines are {out[:80]!r}"
        body = out[len(header):]
        found = meta.search(body)
        if not found:
            return "no synchronisation refresh for the page's node"
        if body[:found.start()] + body[found.end():] != page:
            return "the page's own bytes differ"
        return None
    return check


def expect_tree(rows):
    header = b"Window-target: nav\r\nContent-Type: text/html\r\n\r\n<body"

    def check(out):
        if not out.startswith(header):
            return f"header lines are {out[:80]!r}"
        count = out.count(b"<tr valign=top>")
        return None if count == rows else f"{count} tree rows, expected {rows}"
    return check


def expect_message(out):
    if out.startswith(b"Content-Type: text/html\r\n\r\n") and len(out) > 30:
        return None
    return f"response is {out[:80]!r}"


def expect_nothing(out):
    return None if out == b"" else f"printed {len(out)} bytes"


def anything(out):
    return None


# ----- the cases ------------------------------------------------------------------------------

def make_cases(data, zolv, manifest):
    archive = os.path.join(data, "zolv.zip")
    last = manifest["lastMember"]
    node = str(manifest["lastMemberRecord"]).encode()
    referer = f"{REFERER_HOST}zolv/w/db/Extract/{manifest['lastMemberRecord']}/" \
              f"{manifest['refererMember']}"
    page = read(os.path.join(data, "src", last))
    image = member_bytes(archive, manifest["image"])
    pdf_path = os.path.join(data, manifest["pdf"])
    pdf = read(pdf_path)
    nav = os.path.join(data, "zolv.nav")
    root_title = manifest["rootTitle"].replace(" ", "+")

    def z(path_info, **kw):
        return [zolv], cgi_env(data, zolv, path_info, **kw)

    cases = [
        Case("floor", *z(None), check=expect_message, note="empty request"),
        Case("extract", *z(f"/w/db/Extract/0/{last}", referer=referer),
             check=expect_page(page, last.encode(), node), note="last member"),
        Case("unzip-p", [tool("unzip"), "-p", archive, last],
             check=expect_equal(page), note="same member"),
        Case("cat-page", [tool("cat"), os.path.join(data, "src", last)],
             check=expect_equal(page), note="same page as a plain file"),
        Case("showimg", *z(f"/w/db/showimg/0/{manifest['image']}"),
             check=expect_equal(b"Content-type: image/gif\r\n\r\n" + image),
             note=f"{len(image) // 1024} KB image member"),
        Case("unzip-p-image", [tool("unzip"), "-p", archive, manifest["image"]],
             check=expect_equal(image), note="same member"),
        Case("pdf", *z(f"/w/db/pdf/0/file={manifest['pdf']}"),
             check=expect_equal(b"Content-Type: application/pdf\r\n\r\n" + pdf),
             note=f"{len(pdf) / 2**20:.0f} MB file"),
        Case("cat-pdf", [tool("cat"), pdf_path], check=expect_equal(pdf), note="same file"),
        Case("c", *z(f"/w/db/c/0/{last}"), status=213, check=expect_nothing,
             note="last member"),
        Case("unzip-t", [tool("unzip"), "-tq", archive, last], check=anything,
             note="same member"),
        Case("expand-sibling", *z(f"/w/db/Expand/{manifest['siblingRecord']}/0"),
             check=expect_tree(manifest["siblingRows"]),
             note=f"last of {make_docset.SCALES[manifest['scale']]['bigGroup']} siblings, "
                  f"{manifest['siblingRows']} rows"),
        Case("expand-root", *z(f"/w/db/Expand/root/{root_title}"),
             check=expect_tree(manifest["rootRows"]),
             note=f"title \"{manifest['rootTitle']}\", last of level 2"),
        Case("cat-nav", [tool("cat"), nav], check=anything,
             note=f"{os.path.getsize(nav) / 1e6:.1f} MB"),
        Case("true", [tool("true")], check=anything, note="process start of /bin/true"),
    ]
    cases += looping_tree_cases(data, zolv)
    # A named edition reads its three settings from the registry file at every start.
    edition = edition_program(os.path.join(data, "edition"), zolv)
    for name, keys in (("registry-40k", 40000), ("registry-10k", 10000), ("registry-10", 10)):
        registry = write_registry(os.path.join(data, f"{name}.reg"), data, keys)
        env = cgi_env(data, zolv)
        env["ZOLV_REGISTRY"] = registry
        cases.append(Case(name, [edition], env, check=expect_message,
                          note=f"qnczolv, {keys} key lines ({os.path.getsize(registry) / 1e6:.2f} MB)"))
    for case in cases:
        if case.env is None:
            case.env = {"LANG": "C"}
    return cases


# ----- a damaged navigation file whose links loop ---------------------------------------------

LOOP_SIBLINGS = 830  # records of 192 bytes: a 160 KB file


def looping_tree_cases(data, zolv):
    """Expand of the last of a level of siblings whose parent is itself and whose prior and next
    links run round the level: every walk meets the loop."""
    folder = os.path.join(data, "loop")
    nav = os.path.join(folder, "zolv.nav")
    if not os.path.exists(nav):
        last = LOOP_SIBLINGS + 2
        lines = ["%base-level 2", "Level | nofile"]
        for i in range(1, LOOP_SIBLINGS + 1):
            links = {1: f" {{prior={last}}}", LOOP_SIBLINGS: f" {{parent={last} next=3}}"}
            lines.append(f"  Sibling {i} | loop/s{i}.htm{links.get(i, '')}")
        nav_bytes, tch_bytes, _ = make_docset.navbuild.build("\n".join(lines) + "\n")
        os.makedirs(folder, exist_ok=True)
        with open(nav, "wb") as f:
            f.write(nav_bytes)
        with open(os.path.join(folder, "zolv.tch"), "wb") as f:
            f.write(tch_bytes)
    size = os.path.getsize(nav) // 1024
    return [
        Case("expand-loop", [zolv],
             cgi_env(folder, zolv, f"/w/db/Expand/{LOOP_SIBLINGS + 2}/0"),
             check=expect_tree(LOOP_SIBLINGS), damaged=True,
             note=f"looping links, {LOOP_SIBLINGS} rows"),
        Case("cat-loop-nav", [tool("cat"), nav], check=anything, note=f"{size} KB"),
    ]


# (numerator, denominator, goal or None, the time the goal holds for: "wall" or "cpu")
RATIOS = [
    ("extract", "unzip-p", 1.0, "wall"),
    ("extract", "cat-page", None, "wall"),
    ("showimg", "unzip-p-image", 1.0, "wall"),
    ("pdf", "cat-pdf", 1.2, "wall"),
    ("c", "unzip-t", 1.0, "wall"),
    ("expand-sibling", "cat-nav", 3.0, "wall"),
    ("expand-root", "cat-nav", None, "wall"),
    ("expand-loop", "cat-loop-nav", 5.0, "wall"),
    ("floor", "true", None, "wall"),
    # Reading the registry file grows in proportion to it: the program's own CPU time, which the
    # start of a process blurs less than the wall time does.
    ("registry-40k", "registry-10k", 5.0, "cpu"),
    ("registry-40k", "registry-10", 20.0, "cpu"),
]


# ----- running --------------------------------------------------------------------------------

def run_captured(case):
    result = subprocess.run(case.argv, env=case.env, stdin=subprocess.DEVNULL,
                            capture_output=True)
    if result.returncode != case.status:
        return f"exit status {result.returncode}, expected {case.status}"
    if result.stderr:
        return f"wrote to standard error: {result.stderr[:80]!r}"
    return case.check(result.stdout)


def run_timed(case, devnull):
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, devnull, 1),
               (os.POSIX_SPAWN_DUP2, devnull, 2)]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(case.argv[0], case.argv, case.env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != case.status:
        raise RuntimeError(f"{case.name}: exit status {os.waitstatus_to_exitcode(status)}")
    case.wall.append(wall / 1e6)
    case.cpu.append((usage.ru_utime + usage.ru_stime) * 1e3)


def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[1], q[2]


def report(cases, args, manifest, started):
    by_name = {c.name: c for c in cases}
    print()
    print(f"{'case':16} {'median ms':>10} {'q1-q3 ms':>16} {'min ms':>8} {'cpu ms':>8} {'runs':>5}"
          f"  what")
    for c in cases:
        if c.problem:
            print(f"{c.name:16} {'-':>10} {'':>16} {'':>8} {'':>8} {'':>5}  CHECK FAILED: "
                  f"{c.problem}")
            continue
        q1, med, q3 = quartiles(c.wall)
        print(f"{c.name:16} {med:10.2f} {q1:7.2f}-{q3:<8.2f} {min(c.wall):8.2f} "
              f"{statistics.median(c.cpu):8.2f} {len(c.wall):5}  {c.note}")
    print()
    print(f"{'ratio of medians':32} {'wall':>6} {'cpu':>6}  goal")
    missed = []
    for top, bottom, goal, measure in RATIOS:
        a, b = by_name.get(top), by_name.get(bottom)
        if a is None or b is None:
            continue
        if a.problem or b.problem:
            print(f"{top + ' / ' + bottom:32} {'-':>6} {'-':>6}")
            continue
        wall = statistics.median(a.wall) / statistics.median(b.wall)
        cpu = statistics.median(a.cpu) / max(statistics.median(b.cpu), 1e-3)
        verdict = ""
        if goal is not None:
            ok = (cpu if measure == "cpu" else wall) <= goal
            verdict = f"{measure} <= {goal:.1f}  {'met' if ok else 'MISSED'}"
            if not ok:
                missed.append(top)
        print(f"{top + ' / ' + bottom:32} {wall:6.2f} {cpu:6.2f}  {verdict}")
    print()
    print(f"{manifest['pages']} pages in {manifest['folders']} folders, {manifest['nodes']} nodes; "
          f"{platform.node()}, {os.cpu_count()} CPUs, {cpu_model()}; "
          f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}; {time.time() - started:.0f} s")
    return missed


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.machine()


def profile(case):
    out = tempfile.mktemp(prefix="callgrind.", dir="/tmp")
    argv = [tool("valgrind"), "--tool=callgrind", f"--callgrind-out-file={out}"] + case.argv
    subprocess.run(argv, env=case.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    annotated = subprocess.run([tool("callgrind_annotate"), "--inclusive=no", out],
                               capture_output=True, text=True).stdout
    print("\n".join(annotated.splitlines()[:60]))
    print(f"\ncallgrind output: {out}  (callgrind_annotate --inclusive=yes {out})")


def compare(cases, zolv, other):
    differ = 0
    links = tempfile.mkdtemp(prefix="zolv-compare-")
    other_edition = edition_program(links, other)
    for case in cases:
        if case.argv[0] == zolv:
            programs = (zolv, other)
        elif os.path.realpath(case.argv[0]) == zolv:  # a named edition's link
            programs = (case.argv[0], other_edition)
        else:
            continue
        if case.damaged:
            print(f"{case.name:16} skipped (a damaged file, answered differently by design)")
            continue
        results = [subprocess.run([program] + case.argv[1:], env=case.env, capture_output=True,
                                  stdin=subprocess.DEVNULL) for program in programs]
        same = all(getattr(results[0], f) == getattr(results[1], f)
                   for f in ("returncode", "stdout", "stderr"))
        differ += not same
        print(f"{case.name:16} {'same' if same else 'DIFFERENT'} "
              f"({len(results[0].stdout)} bytes, exit status {results[0].returncode})")
    shutil.rmtree(links, ignore_errors=True)
    return 1 if differ else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zolv", default=os.path.join(REPO, "build", "zolv"))
    parser.add_argument("--data", help="documentation set folder (made there when missing)")
    parser.add_argument("--smoke", action="store_true", help="small set and few runs")
    parser.add_argument("--runs", type=int, help="timed runs of each case (default 60)")
    parser.add_argument("--cases", help="comma-separated case names to run")
    parser.add_argument("--profile", metavar="CASE", help="run one case under callgrind")
    parser.add_argument("--compare", metavar="ZOLV",
                        help="check that another build answers every case byte for byte alike")
    args = parser.parse_args()
    started = time.time()

    zolv = os.path.abspath(args.zolv)
    if not os.access(zolv, os.X_OK):
        sys.exit(f"{zolv} not found: build it first")
    scale = "smoke" if args.smoke else "full"
    runs = args.runs or (5 if args.smoke else 60)

    temporary = None
    data = args.data
    if data is None:
        temporary = tempfile.mkdtemp(prefix="zolv-bench-")
        data = temporary
    data = os.path.abspath(data)
    manifest_path = os.path.join(data, "manifest.json")
    try:
        if os.path.exists(manifest_path):
            with open(manifest_path) as f:
                manifest = json.load(f)
            if manifest["scale"] != scale:
                sys.exit(f"{data} holds the {manifest['scale']} set, not the {scale} set")
        else:
            print(f"making the {scale} documentation set in {data}")
            manifest = make_docset.make_docset(data, scale, log=lambda s: print("  " + s))

        cases = make_cases(data, zolv, manifest)
        os.chdir(os.path.dirname(zolv))  # a web server starts the program in its own folder
        if args.cases:
            wanted = set(args.cases.split(","))
            cases = [c for c in cases if c.name in wanted]
        if args.profile:
            return profile(next(c for c in cases if c.name == args.profile))
        if args.compare:
            return compare(cases, zolv, os.path.abspath(args.compare))

        for case in cases:
            case.problem = run_captured(case)
        timed = [c for c in cases if not c.problem]
        devnull = os.open(os.devnull, os.O_RDWR)
        for case in timed:  # warm the page cache and the dynamic loader
            for _ in range(3):
                run_timed(case, devnull)
            case.wall.clear()
            case.cpu.clear()
        for _ in range(runs):
            for case in timed:
                run_timed(case, devnull)
        os.close(devnull)
        report(cases, args, manifest, started)
        failed = [c.name for c in cases if c.problem]
        if failed:
            print(f"checks failed: {', '.join(failed)}")
            return 1
        return 0
    finally:
        if temporary:
            shutil.rmtree(temporary, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
