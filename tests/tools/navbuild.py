#!/usr/bin/env python3
"""Writes a navigation record file (.nav) and its file-name index (.tch) from a readable
description of a tree. The formats are described in docs/formats.md; this script follows that
description and shares no code with the program.

Usage: navbuild.py DESCRIPTION NAVFILE [TCHFILE] [--map]
       navbuild.py --batch
DESCRIPTION may be "-" for standard input. --map prints one line per record written:
"record<TAB>kind<TAB>text" (kind is "node", "title+" or "file+").

--batch builds many databases in one run, so that a test program starts the interpreter once.
Each request on standard input is a line "NAVFILE TCHFILE LENGTH" (TCHFILE "-" for none; the
paths hold no blank) followed by LENGTH bytes of description. Each answer on standard output is
a line "STATUS LENGTH" followed by LENGTH bytes: the record map when STATUS is 0, the message
when it is 1. The run ends at the end of its input.

The description, one item a line:

  # a comment (a line whose first non-blank character is "#")
  %L0 60                    directive: length of the file field (default 60)
  Root title | root.htm     a node: title, " | ", file field (the last " | " separates them)
    Chapter | dir/ch.htm    indentation (spaces) makes a child of the line above
      Page | dir/p.htm#top
    Other chapter           no " | ": an empty file field
  Next root | x.htm {level=5 next=40}   attributes in braces at the end of the line

Nodes get record numbers in the order of their lines, from 2 on (record 1 is the header). Lines
at the outermost indentation are the root (record 2) and its following siblings. A node's level
is its depth (root 0) plus %base-level, unless the attribute level= says otherwise. Continuation
records follow all node records, in the order of the nodes, the title chain before the file chain.

Escapes in titles, file fields and patch texts: \\s blank, \\t TAB, \\n LF, \\r CR, \\xHH any byte,
\\\\ a backslash, \\c a forced break into the next continuation record (the piece before it is
padded with blanks to the end of its record). A field longer than its width spills into
continuation records on its own.

Node attributes (numbers in decimal):
  level=N          level number (the level character is chr(64 + N))
  flags=X          the flags byte as written (escapes allowed, e.g. flags=\\s for a blank)
  parent=N prior=N next=N child=N fcont=N tcont=N   replace a link number
  key=TEXT         index the node under TEXT instead of its file field up to "#"
  noindex          leave the node out of the index

Directives:
  %L0 N, %L1 N      field lengths of the file and title fields (defaults 60 and 100)
  %third N          the header's third number (default 0)
  %base-level N     level of the outermost lines (default 0)
  %pad zero|blank   how numbers are filled out to 4 characters (default zero)
  %empty-cell zero|blank   how the index writes a cell with no bucket (default zero)
  %patch R P TEXT   overwrite the .nav from position P (1-based) of record R with TEXT
  %patch-number R P N   the same with the 4-character number N
  %truncate N       cut the .nav to N bytes (a negative N drops -N bytes from the end)
  %tch-patch OFFSET TEXT   overwrite the .tch from byte OFFSET (0-based) with TEXT
  %tch-truncate N   cut the .tch to N bytes (negative: drop -N bytes from the end)
"""

import re
import sys

ALPHABET = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()@?"
IN_USE, TITLE_CONTINUES, FILE_CONTINUES = 1, 4, 16
BREAK = "\uffff"  # the forced piece break, outside the byte range of the decoded text


class DescriptionError(Exception):
    pass


def encode_number(n, pad=b"0"):
    """n in 4 base-64 digits, least significant first."""
    if n < 0 or n >= 64 ** 4:
        raise DescriptionError("number %d does not fit in 4 digits" % n)
    digits = bytearray()
    while True:
        digits.append(ALPHABET[n % 64])
        n //= 64
        if n == 0:
            break
    return bytes(digits).ljust(4, pad)


def unescape(text):
    """Decodes the escapes; answers a str of code points 0-255 plus BREAK."""
    if "\\" not in text:
        return text
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(text):
            raise DescriptionError("a lone backslash at the end of %r" % text)
        e = text[i + 1]
        simple = {"s": " ", "t": "\t", "n": "\n", "r": "\r", "\\": "\\", "c": BREAK}
        if e in simple:
            out.append(simple[e])
            i += 2
        elif e == "x" and re.fullmatch(r"[0-9A-Fa-f]{2}", text[i + 2:i + 4]):
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
        else:
            raise DescriptionError("unknown escape \\%s in %r" % (e, text))
    return "".join(out)


def to_bytes(text):
    if BREAK in text:
        raise DescriptionError("\\c is only allowed in titles and file fields")
    return text.encode("latin-1")


def lower_ascii(data):
    return bytes(b + 32 if 65 <= b <= 90 else b for b in data)


def file_name_hash(name):
    return sum(lower_ascii(name)) % 256


class Node:
    def __init__(self, line_number, indent, title, file, attrs):
        self.line_number = line_number
        self.indent = indent
        self.title = title  # str with BREAK marks
        self.file = file
        self.attrs = attrs
        self.parent = None
        self.children = []
        self.depth = 0
        self.record = 0


def split_attrs(body):
    match = re.search(r"(?:^|\s)\{([^{}]*)\}\s*$", body)
    if not match:
        return body, {}
    attrs = {}
    for word in match.group(1).split():
        name, _, value = word.partition("=")
        attrs[name] = value
    return body[:match.start()], attrs


def parse(text):
    """Answers (options, nodes in line order)."""
    options = {"L0": 60, "L1": 100, "third": 0, "base-level": 0, "pad": "zero",
               "empty-cell": "zero", "patches": [], "truncate": None, "tch-patches": [],
               "tch-truncate": None}
    nodes = []
    stack = []  # open ancestors, outermost first
    top_level = []
    for number, line in enumerate(text.split("\n"), start=1):
        line = line.rstrip("\r")
        stripped = line.strip(" ")
        if not stripped or stripped.startswith("#"):
            continue
        if "\t" in line[:len(line) - len(line.lstrip())]:
            raise DescriptionError("line %d: indent with blanks, not tabs" % number)
        if stripped.startswith("%"):
            parse_directive(number, stripped[1:], options)
            continue
        indent = len(line) - len(line.lstrip(" "))
        body, attrs = split_attrs(stripped)
        title, separator, file = body.rpartition(" | ")
        if not separator:
            title, file = body, ""
        node = Node(number, indent, unescape(title.strip()), unescape(file.strip()), attrs)
        popped = False
        while stack and stack[-1].indent > indent:
            stack.pop()
            popped = True
        if stack and stack[-1].indent == indent:
            stack.pop()
        elif popped or (not stack and top_level and top_level[0].indent != indent):
            raise DescriptionError("line %d: indentation matches no line above" % number)
        siblings = stack[-1].children if stack else top_level
        if stack:
            node.parent = stack[-1]
            node.depth = node.parent.depth + 1
        node.siblings = siblings
        node.sibling_index = len(siblings)
        siblings.append(node)
        stack.append(node)
        nodes.append(node)
    if not nodes:
        raise DescriptionError("the description has no node")
    options["top-level"] = top_level
    return options, nodes


def parse_directive(number, text, options):
    name, _, rest = text.partition(" ")
    rest = rest.strip()
    try:
        if name in ("L0", "L1", "third", "base-level"):
            options[name] = int(rest)
        elif name in ("pad", "empty-cell"):
            if rest not in ("zero", "blank"):
                raise DescriptionError("line %d: %%%s takes zero or blank" % (number, name))
            options[name] = rest
        elif name in ("patch", "patch-number"):
            record, position, value = rest.split(" ", 2)
            options["patches"].append((name, int(record), int(position), value))
        elif name in ("truncate", "tch-truncate"):
            options[name] = int(rest)
        elif name == "tch-patch":
            offset, value = rest.split(" ", 1)
            options["tch-patches"].append((int(offset), value))
        else:
            raise DescriptionError("line %d: unknown directive %%%s" % (number, name))
    except ValueError:
        raise DescriptionError("line %d: cannot read %%%s %s" % (number, name, rest))


def pieces(field, width, piece_width):
    """Splits a field into the part in the node record and the continuation pieces."""
    parts = [to_bytes(part) for part in field.split(BREAK)]
    head, rest = parts[0], parts[1:]
    if len(head) > width:
        rest.insert(0, head[width:])
        head = head[:width]
    spilled = []
    for part in rest:
        while len(part) > piece_width:
            spilled.append(part[:piece_width])
            part = part[piece_width:]
        spilled.append(part)
    return head, spilled


def record_size(l0, l1):
    size = 27 + l0 + l1
    return size + (-size) % 16


def build(text):
    """Answers (nav bytes, tch bytes, map lines) for a description text (str)."""
    options, nodes = parse(text)
    l0, l1 = options["L0"], options["L1"]
    if l0 < 0 or l1 < 0:
        raise DescriptionError("field lengths must not be negative")
    size = record_size(l0, l1)
    if size < 38:
        raise DescriptionError("records of %d bytes cannot hold the header; make L0 + L1 larger"
                               % size)
    pad = b"0" if options["pad"] == "zero" else b" "

    def number(n):
        return encode_number(n, pad)

    for index, node in enumerate(nodes):
        node.record = index + 2
    # Continuation records after all node records.
    next_record = len(nodes) + 2
    chains = []  # (owner, kind, [(record, piece)])
    for node in nodes:
        node.title_head, title_pieces = pieces(node.title, l1, size - 9)
        node.file_head, file_pieces = pieces(node.file, l0, size - 9)
        # The file field as the program reads it back, for the index.
        read_back = node.file_head
        if file_pieces:
            read_back = read_back.ljust(l0, b" ") + b"".join(p.ljust(size - 9, b" ")
                                                           for p in file_pieces)
        node.file_read = read_back.strip(b" \t\n\v\f\r")
        node.chains = {}
        for kind, chain_pieces in (("title+", title_pieces), ("file+", file_pieces)):
            chain = []
            for piece in chain_pieces:
                chain.append((next_record, piece))
                next_record += 1
            node.chains[kind] = chain
            if chain:
                chains.append((node, kind, chain))

    records = {}
    map_lines = []
    header = b"navigation records".ljust(26, b" ") + number(l0) + number(l1) + \
        number(options["third"])
    records[1] = header.ljust(size, b" ")
    map_lines.append("1\theader\tL0=%d L1=%d records of %d bytes" % (l0, l1, size))

    for node in nodes:
        siblings, at = node.siblings, node.sibling_index
        links = {
            "parent": node.parent.record if node.parent else 0,
            "prior": siblings[at - 1].record if at > 0 else 0,
            "next": siblings[at + 1].record if at + 1 < len(siblings) else 0,
            "child": node.children[0].record if node.children else 0,
            "fcont": node.chains["file+"][0][0] if node.chains["file+"] else 0,
            "tcont": node.chains["title+"][0][0] if node.chains["title+"] else 0,
        }
        for name in links:
            if name in node.attrs:
                links[name] = int(node.attrs[name])
        flags = IN_USE
        if node.chains["title+"]:
            flags |= TITLE_CONTINUES
        if node.chains["file+"]:
            flags |= FILE_CONTINUES
        flags_byte = bytes([64 | flags])  # A, E, Q or U
        if "flags" in node.attrs:
            flags_byte = to_bytes(unescape(node.attrs["flags"]))
            if len(flags_byte) != 1:
                raise DescriptionError("line %d: flags= takes one character" % node.line_number)
        level = int(node.attrs.get("level", node.depth + options["base-level"]))
        if not 0 <= 64 + level <= 255:
            raise DescriptionError("line %d: level %d has no character" % (node.line_number,
                                                                           level))
        data = flags_byte + number(links["parent"]) + number(links["prior"]) + \
            number(links["next"]) + number(links["child"]) + number(links["fcont"]) + \
            number(links["tcont"]) + bytes([64 + level]) + node.file_head.ljust(l0, b" ") + \
            node.title_head.ljust(l1, b" ")
        records[node.record] = data.ljust(size, b" ")
        map_lines.append("%d\tnode\t%s" % (node.record, to_bytes(node.title.replace(BREAK, ""))
                                           .decode("latin-1")))

    for node, kind, chain in chains:
        bit = TITLE_CONTINUES if kind == "title+" else FILE_CONTINUES
        for i, (record, piece) in enumerate(chain):
            follows = i + 1 < len(chain)
            data = bytes([64 | (bit if follows else 0)]) + number(node.record) + \
                number(chain[i + 1][0] if follows else 0) + piece
            records[record] = data.ljust(size, b" ")
            map_lines.append("%d\t%s\t%s" % (record, kind, piece.decode("latin-1")))

    nav = bytearray(b"".join(records[n] for n in range(1, next_record)))
    for name, record, position, value in options["patches"]:
        data = number(int(value)) if name == "patch-number" else to_bytes(unescape(value))
        offset = (record - 1) * size + position - 1
        if position < 1 or offset < 0:
            raise DescriptionError("a patch before the start of the file")
        if offset + len(data) > len(nav):
            nav.extend(b" " * (offset + len(data) - len(nav)))
        nav[offset:offset + len(data)] = data
    nav = truncated(bytes(nav), options["truncate"])

    tch = truncated(build_index(nodes, options, number), options["tch-truncate"])
    return nav, tch, map_lines


def build_index(nodes, options, number):
    buckets = {}
    for node in nodes:
        if "noindex" in node.attrs:
            continue
        if "key" in node.attrs:
            key = to_bytes(unescape(node.attrs["key"]))
        else:
            key = node.file_read.split(b"#")[0]
        if key:
            buckets.setdefault(file_name_hash(key), []).append(node.record)
    empty = number(0) if options["empty-cell"] == "zero" else b"    "
    cells = [empty] * 256
    units = []  # the list area, unit 1 first
    for cell in sorted(buckets):
        records = buckets[cell]
        cells[cell] = number(len(units) + 1)
        units.append(number(len(records)))
        units.extend(number(r) for r in records)
    tch = bytearray(b"".join(cells) + b"".join(units))
    for offset, value in options["tch-patches"]:
        data = to_bytes(unescape(value))
        if offset + len(data) > len(tch):
            tch.extend(b" " * (offset + len(data) - len(tch)))
        tch[offset:offset + len(data)] = data
    return bytes(tch)


def truncated(data, length):
    if length is None:
        return data
    return data[:length] if length >= 0 else data[:max(len(data) + length, 0)]


def write_files(nav_path, nav, tch_path, tch):
    with open(nav_path, "wb") as f:
        f.write(nav)
    if tch_path is not None:
        with open(tch_path, "wb") as f:
            f.write(tch)


def serve_batch(source, sink):
    """Answers the build requests of --batch until the end of `source`."""
    while True:
        line = source.readline()
        if not line:
            return 0
        try:
            nav_path, tch_path, length = line.decode("latin-1").split()
            description = source.read(int(length))
            nav, tch, map_lines = build(description.decode("latin-1"))
            write_files(nav_path, nav, None if tch_path == "-" else tch_path, tch)
            status, answer = 0, "\n".join(map_lines) + "\n"
        except DescriptionError as error:
            status, answer = 1, "navbuild: %s\n" % error
        except Exception as error:  # a bad request must not end the other builds
            status, answer = 1, "navbuild: %r\n" % error
        data = answer.encode("latin-1", "replace")
        sink.write(b"%d %d\n" % (status, len(data)) + data)
        sink.flush()


def main(argv):
    if argv[1:] == ["--batch"]:
        return serve_batch(sys.stdin.buffer, sys.stdout.buffer)
    args = [a for a in argv[1:] if a != "--map"]
    if len(args) not in (2, 3):
        sys.stderr.write("usage: navbuild.py DESCRIPTION NAVFILE [TCHFILE] [--map]\n")
        return 2
    if args[0] == "-":
        source = sys.stdin.buffer.read()
    else:
        with open(args[0], "rb") as f:
            source = f.read()
    try:
        nav, tch, map_lines = build(source.decode("latin-1"))
    except DescriptionError as error:
        sys.stderr.write("navbuild: %s\n" % error)
        return 1
    write_files(args[1], nav, args[2] if len(args) == 3 else None, tch)
    if "--map" in argv:
        sys.stdout.write("\n".join(map_lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
