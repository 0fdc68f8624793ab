#!/usr/bin/env python3
"""Makes a large documentation set for the benchmarks: stored pages and images in a zip
archive written by Info-ZIP zip, a navigation database (.nav) with its file-name index (.tch)
written by tests/tools/navbuild.py, a big PDF file, and manifest.json that names the members
and nodes the benchmark requests.

    bench/make_docset.py OUTDIR [--scale full|smoke]

Everything is deterministic: the same scale gives the same bytes.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "tools"))
import navbuild  # noqa: E402

# Shapes of the two scales. The tree has six levels (0 to 5); one node of level 3 holds a level
# of `bigGroup` siblings (level 4); level 5 takes whatever remains of `nodes`.
SCALES = {
    "full": dict(pages=20000, folders=300, pageMin=4096, pageMax=40960, nodes=50000,
                 level1=12, level2Each=25, level3Each=5, level4Each=4, bigGroup=5000,
                 selectedChildren=12, pdfBytes=20 * 1024 * 1024),
    "smoke": dict(pages=240, folders=12, pageMin=4096, pageMax=40960, nodes=2000,
                  level1=4, level2Each=5, level3Each=3, level4Each=3, bigGroup=300,
                  selectedChildren=6, pdfBytes=256 * 1024),
}

# Folder names by information type: the first folder word decides the type of a page.
TYPE_FOLDERS = ["tasks", "concepts", "ref", "guide", "samples", "tutorial"]

# Width of the file field and the title field of a navigation record.
FILE_LENGTH = 60
TITLE_LENGTH = 100

WORDS = ("the a an of to in for on with by from as is are be can this that each which when "
         "project file class member function option compiler linker debugger window dialog "
         "build target library source header resource editor view toolbar menu command "
         "setting value property event handler message string pointer array template object "
         "memory thread process stream record field index table query result error warning "
         "select open close save run start stop step watch break trace profile report").split()


# ----- pages and images -----------------------------------------------------------------------

def paragraph_pool(rng, count=400):
    pool = []
    for _ in range(count):
        sentences = []
        for _ in range(rng.randint(3, 9)):
            words = [rng.choice(WORDS) for _ in range(rng.randint(6, 18))]
            words[0] = words[0].capitalize()
            if rng.random() < 0.3:
                i = rng.randrange(len(words))
                words[i] = f"<b>{words[i]}</b>"
            if rng.random() < 0.2:
                i = rng.randrange(len(words))
                words[i] = f"<tt>{words[i]}()</tt>"
            sentences.append(" ".join(words) + ".")
        pool.append("<p>" + " ".join(sentences) + "</p>\n")
    return pool


def make_page(rng, pool, path, title, size, neighbours):
    depth = path.count("/")
    up = "../" * depth
    head = (f"<html>\n<head>\n<title>{title}</title>\n"
            f"<meta name=\"keywords\" content=\"{title.lower()}\">\n"
            f"<link rel=\"stylesheet\" type=\"text/css\" href=\"{up}styles/doc.css\">\n"
            f"</head>\n<body bgcolor=\"#FFFFFF\">\n<h1>{title}</h1>\n")
    tail = "<hr>\n<p>" + " | ".join(
        f"<a href=\"{up}{n}\">Related topic {i + 1}</a>" for i, n in enumerate(neighbours)) + \
        "</p>\n</body>\n</html>\n"
    parts = [head]
    length = len(head) + len(tail)
    section = 0
    while length < size:
        if rng.random() < 0.12:
            section += 1
            text = f"<h2><a name=\"s{section}\">Section {section}</a></h2>\n"
        elif rng.random() < 0.06:
            width, height = rng.choice([(320, 200), (640, 480), (96, 64), (16, 16)])
            text = (f"<p><img src=\"{up}images/shot{rng.randint(1, 8)}.gif\" "
                    f"width=\"{width}\" height=\"{height}\" alt=\"Figure\"></p>\n")
        elif rng.random() < 0.05:
            text = "<pre>\n" + "\n".join(
                f"    {rng.choice(WORDS)}({rng.choice(WORDS)}, {rng.randint(0, 99)});"
                for _ in range(rng.randint(3, 12))) + "\n</pre>\n"
        else:
            text = rng.choice(pool)
        parts.append(text)
        length += len(text)
    body = "".join(parts)
    # Cut to the size at a line end, so that no tag is left open.
    cut = body.rfind("\n", 0, max(len(head), size - len(tail)))
    return (body[: cut + 1] + tail).encode("ascii")


def gif_bytes(rng, size):
    return b"GIF89a" + rng.randbytes(size - 7) + b";"


# A fixed modification time, so that the archive's bytes do not depend on the day.
FILE_TIME = 1262304000  # 2010-01-01


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (FILE_TIME, FILE_TIME))


# ----- the navigation tree --------------------------------------------------------------------

class Node:
    __slots__ = ("level", "title", "file", "children", "record", "parent", "index")

    def __init__(self, level, title, file):
        self.level, self.title, self.file = level, title, file
        self.children, self.record, self.parent, self.index = [], 0, None, 0


def build_tree(shape, pages):
    """The tree in document order. Returns (root, bigParent, selected, lastOfLevel2)."""
    counter = [0]

    def page_for():
        # Pages are spread over the nodes in turn; a page named by more than one node gets an
        # anchor, as a topic and its sections do.
        k = counter[0]
        counter[0] += 1
        name = pages[k % len(pages)]
        return name if k < len(pages) else f"{name}#s{k // len(pages)}"

    def add(parent, level, title):
        node = Node(level, title, page_for())
        node.parent = parent
        node.index = len(parent.children)
        parent.children.append(node)
        return node

    root = Node(0, "Documentation", "hgmain.htm")
    total = 1
    level2 = []
    for i in range(shape["level1"]):
        kind = TYPE_FOLDERS[i % len(TYPE_FOLDERS)]
        n1 = add(root, 1, f"{kind.capitalize()} {i + 1}")
        total += 1
        for j in range(shape["level2Each"]):
            level2.append(add(n1, 2, f"{kind.capitalize()} {i + 1}.{j + 1}"))
            total += 1
    level3 = []
    for n2 in level2:
        for k in range(shape["level3Each"]):
            level3.append(add(n2, 3, f"{n2.title}.{k + 1}"))
            total += 1
    # The level-3 node in the middle holds the big level; the others hold a few each.
    big_parent = level3[len(level3) // 2]
    level4 = []
    for n3 in level3:
        count = shape["bigGroup"] if n3 is big_parent else shape["level4Each"]
        for m in range(count):
            n4 = add(n3, 4, f"{n3.title}.{m + 1}")
            total += 1
            if n3 is not big_parent:
                level4.append(n4)
    selected = big_parent.children[-1]
    for m in range(shape["selectedChildren"]):
        add(selected, 5, f"{selected.title}.{m + 1}")
        total += 1
    # Every eighth node of the big level has two children of its own, so that the level's
    # records do not follow one another in the file.
    for n4 in big_parent.children[:-1:8]:
        for m in range(2):
            add(n4, 5, f"{n4.title}.{m + 1}")
            total += 1
    remaining = shape["nodes"] - total
    if remaining < 0:
        raise ValueError("the shape holds more nodes than asked for")
    for m in range(remaining):
        n4 = level4[m % len(level4)]
        add(n4, 5, f"{n4.title}.{len(n4.children) + 1}")
    # Some titles carry emphasis tags, a stray less-than sign, or run past the title field into
    # a continuation record, as real tables of contents do.
    order = list(walk(root))
    for i, node in enumerate(order):
        if node is selected or node.parent is None or node.level <= 2:
            continue
        if i % 211 == 0:
            node.title = f"The <b>{node.title}</b> command"
        elif i % 307 == 0:
            node.title = f"Operators < and > in {node.title}"
        elif i % 499 == 0:
            node.title = f"{node.title}: " + " ".join(WORDS[(i + w) % len(WORDS)]
                                                       for w in range(30))
    return root, big_parent, selected, level2[-1]


def walk(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(reversed(node.children))


def write_navigation(nav_path, tch_path, root):
    """Writes the record file and its index with the test builder of the navigation formats,
    from a description of the tree: one line a node, indented by its depth. The builder numbers
    the nodes in line order from record 2. Answers the nodes in record order."""
    nodes = list(walk(root))
    lines = [f"%L0 {FILE_LENGTH}", f"%L1 {TITLE_LENGTH}"]
    depth = {id(root): 0}
    for n, node in enumerate(nodes):
        node.record = n + 2
        if node.parent is not None:
            depth[id(node)] = depth[id(node.parent)] + 1
        lines.append("  " * depth[id(node)] + f"{node.title} | {node.file}")
    nav, tch, _ = navbuild.build("\n".join(lines) + "\n")
    for path, data in ((nav_path, nav), (tch_path, tch)):
        with open(path, "wb") as f:
            f.write(data)
    return nodes


# ----- the whole set --------------------------------------------------------------------------

def make_docset(outdir, scale="full", log=print):
    shape = SCALES[scale]
    rng = random.Random(1103)
    started = time.time()
    src = os.path.join(outdir, "src")
    os.makedirs(src, exist_ok=True)

    # Folders: each type folder holds its share of numbered subfolders.
    folders = [f"{TYPE_FOLDERS[f % len(TYPE_FOLDERS)]}/d{f:03d}" for f in range(shape["folders"])]
    folders.sort()
    pages = []
    per_folder = shape["pages"] // len(folders)
    extra = shape["pages"] - per_folder * len(folders)
    for f, folder in enumerate(folders):
        for _ in range(per_folder + (1 if f < extra else 0)):
            pages.append(f"{folder}/p{len(pages):05d}.htm")

    pool = paragraph_pool(rng)
    total_bytes = 0
    for i, name in enumerate(pages):
        size = rng.randint(shape["pageMin"], shape["pageMax"])
        neighbours = [pages[(i + d) % len(pages)] for d in (1, 2, 7)]
        data = make_page(rng, pool, name, f"Topic {i}", size, neighbours)
        total_bytes += len(data)
        write_file(os.path.join(src, name), data)
    images = ["images/ngcacrar.gif", "images/ngcdwnar.gif", "images/ngdoc.gif",
              "images/ngseldoc.gif", "images/ngsynch.gif"]
    for name in images:
        write_file(os.path.join(src, name), gif_bytes(rng, 120))
    shots = [f"images/shot{i}.gif" for i in range(1, 9)]
    for i, name in enumerate(shots):
        write_file(os.path.join(src, name), gif_bytes(rng, 8192 * (i + 1)))
    image = "images/shot8.gif"
    write_file(os.path.join(src, "styles/doc.css"), b"body { font-family: Arial; }\n")
    log(f"pages: {len(pages)} in {len(folders)} folders, {total_bytes / 1e6:.0f} MB "
        f"({time.time() - started:.1f} s)")

    # The archive holds its members in name order, as zip -r of a sorted tree would: the
    # images lie in the middle of the central directory and the last page comes last.
    archive = os.path.join(outdir, "zolv.zip")
    if os.path.exists(archive):
        os.remove(archive)
    names = sorted(images + shots + ["styles/doc.css"] + pages)
    assert names[-1] == pages[-1]
    subprocess.run(["zip", "-0", "-D", "-q", archive, "-@"], cwd=src, check=True,
                   input="\n".join(names) + "\n", text=True)
    log(f"archive: {os.path.getsize(archive) / 1e6:.0f} MB ({time.time() - started:.1f} s)")

    root, big_parent, selected, last_level2 = build_tree(shape, pages)
    nodes = write_navigation(os.path.join(outdir, "zolv.nav"), os.path.join(outdir, "zolv.tch"),
                             root)
    log(f"navigation: {len(nodes)} nodes, "
        f"{os.path.getsize(os.path.join(outdir, 'zolv.nav')) / 1e6:.1f} MB "
        f"({time.time() - started:.1f} s)")

    pdf = os.path.join(outdir, "big.pdf")
    head, end = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", b"\n%%EOF\n"
    body = random.Random(37).randbytes(shape["pdfBytes"] - len(head) - len(end))
    with open(pdf, "wb") as f:
        f.write(head + body + end)

    # Rows the two tree pages must hold: the selected node's ancestor level (its parent and the
    # parent's siblings), the big level, and the selected node's children.
    manifest = {
        "scale": scale,
        "pages": len(pages),
        "folders": len(folders),
        "nodes": len(nodes),
        "lastMember": pages[-1],
        "refererMember": pages[-2],
        "image": image,
        "pdf": "big.pdf",
        "siblingRecord": selected.record,
        "siblingRows": len(big_parent.parent.children) + shape["bigGroup"] +
                       len(selected.children),
        "rootTitle": last_level2.title,
        "rootRows": len(last_level2.children),
        # The index lists a bucket's nodes in record order: the first node of the last page.
        "lastMemberRecord": min(n.record for n in nodes if n.file.split("#")[0] == pages[-1]),
    }
    with open(os.path.join(outdir, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1)
    log(f"done in {time.time() - started:.1f} s")
    return manifest


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir")
    parser.add_argument("--scale", choices=sorted(SCALES), default="full")
    args = parser.parse_args()
    make_docset(args.outdir, args.scale)


if __name__ == "__main__":
    sys.exit(main())
