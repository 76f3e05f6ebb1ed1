#!/usr/bin/env python3
"""Writes object_properties.xml from the table of editable properties.

    make-object-properties.py <table> <output>          write the file
    make-object-properties.py --check <table> <output>  fail when the file differs from the table

The output is deterministic: the same table gives the same bytes.
"""
import sys
from xml.sax.saxutils import quoteattr

ALL_IDS = range(0, 415)
TYPES = {"toggle", "slider", "valuesetter", "tab", "button", "picker"}


def parse_ids(text):
    first, _, last = text.partition("-")
    first = int(first)
    last = int(last) if last else first
    if last < first:
        raise ValueError(f"empty id range {text}")
    return range(first, last + 1)


def rows(table):
    for number, line in enumerate(table.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if len(fields) != 10:
            raise ValueError(f"line {number}: {len(fields)} columns, 10 expected")
        yield number, fields


def property_element(pid, kind, numbers, flags, choices):
    attributes = [("id", str(pid))]
    if kind not in ("button", "picker"):
        attributes.append(("type", kind))
    for name, value in zip(("default", "min", "max", "step", "UIFactor"), numbers):
        if value != "-":
            attributes.append((name, value))
    for flag in flags:
        key, _, value = flag.partition("=")
        names = {"gettable": ("gettable", "1"), "multiple": ("multiple", "1"), "category": ("category", value),
                 "input": ("isInputOverride", value), "line": ("lineType", value)}
        if key not in names:
            raise ValueError(f"unknown flag {flag}")
        attributes.append(names[key])
    text = "    <property" + "".join(f" {name}={quoteattr(value)}" for name, value in attributes)
    if not choices:
        return text + "/>"
    lines = [text + ">"]
    for choice in choices:
        dev = choice.startswith("dev:")
        name, _, value = choice[4:].rpartition(":") if dev else choice.rpartition(":")
        extra = ' dev="1"' if dev else ""
        lines.append(f"      <choice name={quoteattr(name)} value={quoteattr(value)}{extra}/>")
    lines.append("    </property>")
    return "\n".join(lines)


def generate(table):
    seen = set()
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<!-- Written by tools/objprops/make-object-properties.py from data/tables/object_properties.txt. -->", "<properties>"]
    group = None
    for number, (ids, group_name, kind, default, low, high, step, factor, flags, choices) in rows(table):
        if kind not in TYPES:
            raise ValueError(f"line {number}: unknown type {kind}")
        if group_name != group:
            if group is not None:
                out.append("  </group>")
            out.append(f"  <group name={quoteattr(group_name)}>")
            group = group_name
        flag_list = [] if flags == "-" else flags.split(",")
        choice_list = [] if choices == "-" else choices.split(",")
        if choice_list and kind != "tab":
            raise ValueError(f"line {number}: choices for a {kind}")
        for pid in parse_ids(ids):
            if pid in seen:
                raise ValueError(f"line {number}: id {pid} defined twice")
            seen.add(pid)
            out.append(property_element(pid, kind, (default, low, high, step, factor), flag_list, choice_list))
    if group is not None:
        out.append("  </group>")
    out.append("</properties>")
    missing = [pid for pid in ALL_IDS if pid not in seen]
    if missing:
        raise ValueError(f"ids without a definition: {missing[:10]}")
    return "\n".join(out) + "\n"


def main(argv):
    check = argv[1:2] == ["--check"]
    args = argv[2:] if check else argv[1:]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(args[0], encoding="utf-8") as table:
        text = generate(table.read())
    if check:
        with open(args[1], encoding="utf-8") as existing:
            if existing.read() != text:
                print(f"{args[1]} is out of date: run {argv[0]} {args[0]} {args[1]}", file=sys.stderr)
                return 1
        return 0
    with open(args[1], "w", encoding="utf-8") as output:
        output.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
