#!/usr/bin/env python3
"""Packs a parser text (tools/parsers/parser.txt) into the binary parser file "parser.prm".

Text layout: "=== name" opens a section, "--- part" opens its next part; lines before the first
section are comments. The file: magic 0x00707273, format version 2, version text, name text, the
section count, then per section its name and its list of part texts, as Qt's QDataStream writes
them (big-endian, texts as UTF-16).

Usage: tools/parserpack.py SOURCE OUTPUT VERSION NAME
"""
import struct
import sys


def qstring(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def sections_of(text):
    sections = []
    part = None
    for line in text.split("\n"):
        if line.startswith("=== "):
            sections.append((line[4:].strip(), []))
            part = None
        elif line.startswith("--- part"):
            if not sections:
                raise SystemExit("a part outside a section")
            sections[-1][1].append("")
            part = sections[-1][1]
        elif part is not None:
            part[-1] += line + "\n"
    return sections


def main():
    source, output, version, name = sys.argv[1:5]
    with open(source, encoding="utf-8") as f:
        sections = sections_of(f.read())
    out = struct.pack(">ii", 0x00707273, 2) + qstring(version) + qstring(name)
    out += struct.pack(">i", len(sections))
    for section, parts in sections:
        out += qstring(section) + struct.pack(">I", len(parts))
        for p in parts:
            out += qstring(p)
    with open(output, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
