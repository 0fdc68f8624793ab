#!/usr/bin/env python3
"""Runs generated registry export files through two builds of the program and compares what
the named editions make of them, as the pages show it:

    tools/registry_diff.py BUILD_A/zolv BUILD_B/zolv [--files 300] [--seed 1] [--keep DIR]

Each file mixes what registry editors write and what hands write: UTF-8 with and without a
byte-order mark and UTF-16LE, "Windows Registry Editor Version 5.00" and REGEDIT4, CR LF and LF,
root names long and short in any letter case, key paths and value names in other cases and with
trailing backslashes, keys named twice, deleted keys and values, keys that exist only through
a subkey, "@" values, strings, dwords and hex, hex(1), hex(2) and hex(7) data wrapped onto
continuation lines, %NAME% references, values near the 254-byte limit and malformed lines.

Every file is read by three editions, each in its own working directory, and the pages that
show the settings are compared byte for byte (with the exit status and standard error):
  - "extract" of a missing page: the documentation root (qnczolv, oqjzolv, cppzolv36);
  - "show" of a sample file: the samples directory (qnczolv);
  - "browse" of a project: the install directory (qnczolv; the samples directory is given
    through SAMPLE_ROOT there, so that the project's directory can be written).
Answers 0 when both builds answer every run alike, 1 and the first differences when not.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import sys
import tempfile

EDITIONS = {
    "qnczolv": ("Quenterra C++\\4.0", "qnccgi.cat"),
    "oqjzolv": ("Quenterra for Java for Windows\\2.0", "qnjcgi.cat"),
    "cppzolv36": ("Orv C and C++ Compilers\\3.6", "cpp36wmb.cat"),
}
SETTINGS = [("HLP", "HTML_DOC_ROOT"), ("HLP", "SAMPLE_ROOT"), ("Install", "Directory")]
ROOTS = {
    "user": ["HKEY_CURRENT_USER", "HKCU", "hkcu", "Hkey_Current_User", "HKEY_current_USER"],
    "machine": ["HKEY_LOCAL_MACHINE", "HKLM", "hklm", "HKey_Local_Machine"],
    "other": ["HKEY_CLASSES_ROOT", "HKU", "HKCUX", "HKEY_CURRENT_USERS", "HKLM2"],
}
TEXTS = [
    "C:\\Orv\\doc", "\\srv\\docs\\qnc", "  D:\\spaced\\  ", "%HOME%\\samples",
    "%ZOLV_DIFF_SET%\\x", "%ZOLV_DIFF_UNSET%\\y", "50% off\\", "Caf\u00e9\\docs", "\U0001F600",
    "", "with \"quote\"", "trailing\\\\", "C:/forward/slash/", "a\tb", "E:\\x;y=z",
]


def case_variant(rng, text):
    choice = rng.randrange(5)
    if choice == 0:
        return text.lower()
    if choice == 1:
        return text.upper()
    if choice == 2:
        return "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in text)
    return text


def some_text(rng):
    roll = rng.random()
    if roll < 0.08:
        return rng.choice("ab") * rng.choice([253, 254, 255, 256])
    if roll < 0.15:
        return "%ZOLV_DIFF_LONG%" + "x" * rng.randrange(5)
    if roll < 0.25:
        return "".join(rng.choice("ab\\ .:%\u00e9") for _ in range(rng.randrange(1, 12)))
    return rng.choice(TEXTS)


def quoted(rng, text):
    if rng.random() < 0.15:  # by hand: lone backslashes and quotes as they stand
        return '"' + text + '"'
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def hex_lines(rng, data, start_column):
    """Bytes as registry editors write them, wrapped onto continuation lines here and there."""
    out, column = [], start_column
    for i, b in enumerate(data):
        piece = f"{b:02x}" if rng.random() < 0.9 else f"{b:x}"
        out.append(piece)
        column += len(piece)
        if i + 1 < len(data):
            out.append(" , " if rng.random() < 0.03 else ",")
            column += 1
            if column > 76 or rng.random() < 0.05:
                out.append("\\" + (" " if rng.random() < 0.2 else "") + "\n" +
                           rng.choice(["  ", "", "\t"]))
                column = 2
    return "".join(out)


def value_data(rng, version5):
    """The data part of a value line."""
    text = some_text(rng)
    kind = rng.randrange(10)
    if kind < 4:
        return quoted(rng, text)
    if kind == 4:
        return f"dword:{rng.randrange(1 << 32):0{rng.choice([8, 8, 2, 9])}x}"
    if kind == 5:
        return "-"
    number = rng.choice([1, 2, 7, 2, 1])
    wide = version5 if rng.random() < 0.9 else not version5
    encode = (lambda s: s.encode("utf-16-le")) if wide else (lambda s: s.encode("utf-8"))
    if number == 7:
        data = encode(text + "\0second\0\0")
    else:
        data = encode(text + ("\0" if rng.random() < 0.9 else ""))
    if kind == 9:
        return "hex:" + hex_lines(rng, data, 20)
    prefix = f"hex({number})" if rng.random() < 0.9 else f"hex({number:02X})"
    return prefix + ":" + hex_lines(rng, data, 24)


def key_line(rng, root_kind, path, delete=False):
    root = rng.choice(ROOTS[root_kind])
    tail = rng.choice(["", "", "", "\\", "\\\\"])
    return "[" + ("-" if delete else "") + root + ("\\" + path if path else "") + tail + "]"


def edition_path(rng, product, section=None):
    path = "SOFTWARE\\Orv\\" + product + ("\\" + section if section else "")
    return case_variant(rng, path) if rng.random() < 0.4 else path


def make_file(rng):
    version5 = rng.random() < 0.7
    lines = []
    for _ in range(rng.randrange(3)):
        lines.append(rng.choice(["", "  ", "\t"]))
    header = "Windows Registry Editor Version 5.00" if version5 else "REGEDIT4"
    if rng.random() < 0.04:
        header = rng.choice(["REGEDIT5", "Windows Registry Editor", "[HKCU\\x]"])
    lines.append(header + rng.choice(["", "", " "]))
    products = [p for p, _ in EDITIONS.values()]
    for _ in range(rng.randrange(6, 40)):
        roll = rng.random()
        product = rng.choice(products)
        if roll < 0.55:  # an edition's section with some of its settings
            section, _ = rng.choice(SETTINGS)
            lines.append(key_line(rng, rng.choice(["user", "machine", "user", "machine", "other"]),
                                  edition_path(rng, product, section)))
            for _ in range(rng.randrange(1, 5)):
                setting = rng.choice([n for s, n in SETTINGS if s == section] + ["Other"])
                name = case_variant(rng, setting) if rng.random() < 0.4 else setting
                name_part = "@" if rng.random() < 0.05 else quoted(rng, name)
                equals = rng.choice(["=", "=", "=", " = ", "= "])
                lines.append(rng.choice(["", "", "  "]) + name_part + equals +
                             value_data(rng, version5))
        elif roll < 0.6:  # a key deletion, of a section or of a key above it
            depth = rng.randrange(4)
            path = ["SOFTWARE\\Orv", edition_path(rng, product),
                    edition_path(rng, product, rng.choice(["HLP", "Install"])),
                    edition_path(rng, product, "HLP\\Deeper")][depth]
            lines.append(key_line(rng, rng.choice(["user", "machine"]), path, delete=True))
            if rng.random() < 0.3:
                lines.append('"HTML_DOC_ROOT"="after a deletion"')
        elif roll < 0.62:  # a root itself, named or deleted whole
            lines.append(rng.choice(["[", "[-"]) + rng.choice(ROOTS[rng.choice(["user", "machine"])]) +
                         rng.choice(["", "\\", "\\\\"]) + "]")
            if rng.random() < 0.5:
                lines.append('"HTML_DOC_ROOT"="at the root"')
        elif roll < 0.66:  # a key that exists only through its subkey
            lines.append(key_line(rng, rng.choice(["user", "machine"]),
                                  edition_path(rng, product, rng.choice(["HLP", "Install"])) +
                                  "\\Deeper"))
        elif roll < 0.8:  # a filler key
            lines.append(key_line(rng, rng.choice(list(ROOTS)),
                                  "Software\\Filler\\K%d" % rng.randrange(50)))
            lines.append('"x"=' + value_data(rng, version5))
        else:  # comments, blank lines and lines that are no lines of the format
            lines.append(rng.choice([
                "", "; a comment", "garbage", "[HKCU\\unclosed", '"Stray"="no key"',
                '"Open"="no closing quote', '"BadHex"=hex:0g,01', '"Kind"=hex(zz):01',
                '"Trail"="x" junk', "@=\"default\"", "  ", "[]", "[\\lost]",
                '"HTML_DOC_ROOT"=hex(2):41,00,\\']))
    text = "\n".join(lines) + rng.choice(["\n", "", "\n\n"])
    if rng.random() < 0.6:
        text = text.replace("\n", "\r\n")
    elif rng.random() < 0.2:  # mixed line ends
        text = "".join(c + ("\r" if c == "\n" and rng.random() < 0.5 else "") for c in text)
        text = text.replace("\n\r", "\r\n")
    encoding = rng.choice(["utf-8", "utf-8-sig", "utf-16le-bom", "utf-16le-bom"])
    if encoding == "utf-16le-bom":
        return b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass")
    if encoding == "utf-8-sig":
        return b"\xef\xbb\xbf" + text.encode("utf-8")
    return text.encode("utf-8")


def environment(registry, catalogs, extra):
    env = {
        "REQUEST_METHOD": "GET",
        "LANG": "C",
        "NLSPATH": os.path.join(catalogs, "%N"),
        "HOME": "/home/zolv-diff",
        "ZOLV_DIFF_SET": "D:",
        "ZOLV_DIFF_LONG": "L" * 250,
        "ZOLV_REGISTRY": registry,
    }
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.update(extra)
    return env


def requests(edition, samples):
    """The runs of one edition over one file: (label, environment additions, standard input)."""
    runs = [("docRoot", {"PATH_INFO": "/w/db/Extract/0/missing.htm"}, b"")]
    if edition == "qnczolv":
        runs.append(("samplesDir", {"PATH_INFO": "/w/db/Show/0/file.txt$dir"}, b""))
        body = b"op=browse&file=p.qcf&dirs=project"
        runs.append(("installDir", {
            "REQUEST_METHOD": "POST", "CONTENT_LENGTH": str(len(body)),
            "REMOTE_ADDR": "127.0.0.1", "SERVER_SOFTWARE": "Orv-KDS/4.0",
            "SAMPLE_ROOT": samples}, body))
    return runs


def run(program, cwd, env, stdin):
    import subprocess
    result = subprocess.run([program], cwd=cwd, env=env, input=stdin, capture_output=True,
                            timeout=60)
    return result.returncode, result.stdout, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("first", help="one build's zolv")
    parser.add_argument("second", help="the other build's zolv")
    parser.add_argument("--files", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", metavar="DIR", help="write the files there and keep them")
    parser.add_argument("--catalog", help="message catalog (default: catalog/zolv.cat beside "
                        "the first build)")
    args = parser.parse_args()
    builds = [os.path.abspath(args.first), os.path.abspath(args.second)]
    for build in builds:
        if not os.access(build, os.X_OK):
            sys.exit(f"{build} is not an executable")
    catalog = args.catalog or os.path.join(os.path.dirname(builds[0]), "catalog", "zolv.cat")
    if not os.path.exists(catalog):
        sys.exit(f"{catalog} not found")

    work = args.keep or tempfile.mkdtemp(prefix="zolv-registry-diff-")
    os.makedirs(work, exist_ok=True)
    try:
        catalogs = os.path.join(work, "catalogs")
        os.makedirs(catalogs, exist_ok=True)
        for _, name in EDITIONS.values():
            shutil.copyfile(catalog, os.path.join(catalogs, name))
        samples = os.path.join(work, "samples")
        os.makedirs(os.path.join(samples, "project"), exist_ok=True)
        # One folder of edition links for each build, and an empty working directory for each
        # edition, so that no settings file of the generic lookup is found.
        links = []
        for b, build in enumerate(builds):
            folder = os.path.join(work, f"build{b}")
            os.makedirs(folder, exist_ok=True)
            for edition in EDITIONS:
                link = os.path.join(folder, edition)
                if os.path.lexists(link):
                    os.unlink(link)
                os.symlink(build, link)
            links.append(folder)
        rng = random.Random(args.seed)
        jobs = []
        for n in range(args.files):
            registry = os.path.join(work, f"r{n:04d}.reg")
            with open(registry, "wb") as f:
                f.write(make_file(rng))
            for edition in EDITIONS:
                cwd = os.path.join(work, "cwd", edition)
                os.makedirs(cwd, exist_ok=True)
                for label, extra, stdin in requests(edition, samples):
                    env = environment(registry, catalogs, extra)
                    jobs.append((registry, edition, label, cwd, env, stdin))

        def both(job):
            registry, edition, label, cwd, env, stdin = job
            return [run(os.path.join(folder, edition), cwd, env, stdin) for folder in links]

        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            answers = list(pool.map(both, jobs))

        differ = []
        shown, fallback = {}, {}
        # The pages of a run without the setting: the default root, an empty samples
        # directory, no install directory.
        unset = {"docRoot": b"Database .\\zolv\\", "samplesDir": b"sample file dir\\",
                 "installDir": b"set-up script \\bin\\"}
        for job, (a, b) in zip(jobs, answers):
            registry, edition, label = job[:3]
            shown.setdefault((edition, label), set()).add(a[1])
            fallback[(edition, label)] = fallback.get((edition, label), 0) + (unset[label] in a[1])
            if a != b:
                differ.append((job, a, b))
        print(f"{args.files} files, {len(jobs)} runs of each build")
        for (edition, label), outputs in sorted(shown.items()):
            print(f"  {edition:10} {label:11} {len(outputs):4} different pages, "
                  f"{fallback[(edition, label)]:4} without the setting")
        for job, a, b in differ[:5]:
            registry, edition, label = job[:3]
            print(f"DIFFERENT: {edition} {label} over {registry}")
            for build, answer in zip(builds, (a, b)):
                print(f"  {build}: exit status {answer[0]}, stderr {answer[2][:200]!r}")
                print(f"    {answer[1][:600]!r}")
        if differ:
            print(f"{len(differ)} of {len(jobs)} runs answered differently"
                  + ("" if args.keep else " (--keep DIR keeps the files)"))
            return 1
        print("every run answered alike")
        return 0
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
