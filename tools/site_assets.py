#!/usr/bin/env python3
"""Makes the binary files of the sample documentation set from readable sources.

  site_assets.py gif SOURCE.txt OUT.gif   a small GIF image from a pixel picture or a label
  site_assets.py pdf SOURCE.txt OUT.pdf   a one-page PDF from lines of text
  site_assets.py banners LIST TEMPLATE DIR  the banner pages of LIST, written into DIR

An image source holds, one item a line ("#" starts a comment line):
  size W H               the image size in pixels
  color C RRGGBB         the palette: one character C and its colour ("none": transparent)
  label TEXT [C]         text drawn centred in colour C (default "#") with a 3x5 pixel font
  row PIXELS             one row of pixels, one palette character each; rows start at the top
Pixels that no row or label sets are the colour of the first palette entry.

A PDF source holds the page title on its first line and the text lines after it.

A banner list holds one page a line, "page | information type | colour | address" ("#" starts a
comment line). Every page gets the template with %TYPE% and %COLOUR% filled in and %LINKS%
replaced by a link to the address of every type in list order, its own marked class="here".
"""

import html
import os

import sys

FONT = {  # 3x5 glyphs, rows top to bottom, "#" set
    "A": ".#.#.#####.##.#",
    "C": "####..#..#..###",
    "D": "##.#.##.##.###.",
    "E": "####..##.#..###",
    "F": "####..##.#..#..",
    "H": "#.##.#####.##.#",
    "L": "#..#..#..#..###",
    "P": "####.#####..#..",
    "Q": ".#.#.##.##.#.##",
    "X": "#.##.#.#.#.##.#",
    ".": ".............#.",
    "/": "..#..#.#.#..#..",
}


def read_image(path):
    width = height = 0
    palette = []  # (char, rgb or None)
    rows = []
    labels = []
    with open(path, encoding="ascii") as source:
        for number, raw in enumerate(source, start=1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            if word == "size":
                width, height = (int(v) for v in rest.split())
            elif word == "color":
                char, value = rest.split()
                palette.append((char, None if value == "none" else bytes.fromhex(value)))
            elif word == "row":
                rows.append(rest)
            elif word == "label":
                parts = rest.split()
                labels.append((parts[0], parts[1] if len(parts) > 1 else "#"))
            else:
                sys.exit("%s:%d: unknown line %r" % (path, number, line))
    if not (width and height and palette):
        sys.exit("%s: size and palette are needed" % path)
    index = {char: n for n, (char, _) in enumerate(palette)}
    pixels = [[0] * width for _ in range(height)]
    for y, row in enumerate(rows[:height]):
        for x, char in enumerate(row[:width]):
            pixels[y][x] = index[char]
    for text, char in labels:
        text_width = 4 * len(text) - 1
        left, top = (width - text_width) // 2, (height - 5) // 2
        for n, letter in enumerate(text):
            glyph = FONT[letter]
            for gy in range(5):
                for gx in range(3):
                    if glyph[gy * 3 + gx] == "#":
                        pixels[top + gy][left + 4 * n + gx] = index[char]
    return width, height, palette, pixels


def lzw(indices, min_size):
    """GIF's variable-width LZW, codes packed least significant bit first."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def fresh():
        return {(i,): i for i in range(clear)}

    table, width, next_code = fresh(), min_size + 1, end + 1
    emit(clear, width)
    prefix = ()
    for value in indices:
        candidate = prefix + (value,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix], width)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, width, next_code = fresh(), min_size + 1, end + 1
        prefix = (value,)
    if prefix:
        emit(table[prefix], width)
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(source, target):
    width, height, palette, pixels = read_image(source)
    size_bits = max(1, (len(palette) - 1).bit_length())
    colors = b"".join((rgb or b"\xff\xff\xff") for _, rgb in palette)
    colors = colors.ljust(3 << size_bits, b"\0")
    transparent = [n for n, (_, rgb) in enumerate(palette) if rgb is None]
    data = bytearray(b"GIF89a")
    data += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    data += bytes([0x80 | (size_bits - 1), 0, 0]) + colors
    if transparent:
        data += bytes([0x21, 0xF9, 4, 1, 0, 0, transparent[0], 0])
    data += b"\x2c" + bytes(4) + width.to_bytes(2, "little") + height.to_bytes(2, "little")
    data += b"\0"
    min_size = max(2, size_bits)
    packed = lzw([v for row in pixels for v in row], min_size)
    data.append(min_size)
    for start in range(0, len(packed), 255):
        block = packed[start:start + 255]
        data += bytes([len(block)]) + block
    data += b"\0\x3b"
    with open(target, "wb") as out:
        out.write(data)


def pdf_text(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def write_pdf(source, target):
    with open(source, encoding="ascii") as f:
        lines = f.read().split("\n")
    title, body = lines[0], [line for line in lines[1:]]
    while body and not body[-1].strip():
        body.pop()
    stream = ["BT", "/F1 18 Tf", "72 760 Td", pdf_text(title) + " Tj", "/F1 11 Tf", "0 -30 Td",
              "14 TL"]
    for line in body:
        stream.append(pdf_text(line) + " '")
    stream.append("ET")
    content = "\n".join(stream).encode("ascii")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Title " + pdf_text(title).encode("ascii") + b" >>",
    ]
    data = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body_bytes in enumerate(objects, start=1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body_bytes + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += b"trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    with open(target, "wb") as out:
        out.write(data)


def write_banners(listing, template, out_dir):
    with open(listing, encoding="ascii") as f:
        rows = [[field.strip() for field in line.split("|")]
                for line in f if line.strip() and not line.lstrip().startswith("#")]
    if not rows or any(len(row) != 4 for row in rows):
        sys.exit("%s: each line needs page | type | colour | address" % listing)
    with open(template, encoding="ascii") as f:
        text = f.read()
    for page, kind, colour, _ in rows:
        links = "\n".join(
            '<a%s target="_top" href="%s">%s</a>'
            % (' class="here"' if other == page else "", html.escape(address), html.escape(name))
            for other, name, _, address in rows)
        banner = text.replace("%TYPE%", html.escape(kind)).replace("%COLOUR%", colour)
        with open(os.path.join(out_dir, page), "w", encoding="ascii") as out:
            out.write(banner.replace("%LINKS%", links))


def main(argv):
    if len(argv) == 5 and argv[1] == "banners":
        write_banners(argv[2], argv[3], argv[4])
    elif len(argv) == 4 and argv[1] in ("gif", "pdf"):
        (write_gif if argv[1] == "gif" else write_pdf)(argv[2], argv[3])
    else:
        sys.exit("usage: site_assets.py gif|pdf SOURCE OUT, or banners LIST TEMPLATE DIR")


if __name__ == "__main__":
    main(sys.argv)
