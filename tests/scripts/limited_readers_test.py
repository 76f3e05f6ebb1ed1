#!/usr/bin/env python3
"""Every parse of XML or JSON in the program and its tools goes through the readers that limit nesting
(`parseXmlText`, `platform::parseJsonText`): a parser called anywhere else would read a hostile file as
deep as it nests and overflow the stack. The check runs over the sources, and over small planted
files for its own cases."""
import os
import re
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# The folders whose code reads files a user or a server can hand over: the floors and the tools.
# Tests and benchmarks parse texts of their own.
SKIPPED = {"tests", "bench", "build", "data", "scripts", "cmake", ".git", ".ci"}

# The limited readers themselves, and the property-list reader, whose parser has a depth limit of its
# own.
ALLOWED = {
    "services/util/XmlText.cpp",
    "platform/JsonText.cpp",
    "engine/core/files/SAXParser.cpp",
}

CALLS = [
    (re.compile(r"\bparse\s*<[^>]*>\s*\("), "rapidxml's parse"),
    (re.compile(r"\bJson::(CharReaderBuilder|Reader)\b"), "a jsoncpp reader"),
    (re.compile(r"(\.|->)\s*Parse\s*\("), "tinyxml2's Parse"),
]


def unlimited_parses(root):
    found = []
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == ".":
            subfolders[:] = [name for name in subfolders if name not in SKIPPED and not name.startswith(".")]
        for name in files:
            if not name.endswith((".cpp", ".h", ".hpp", ".cc")):
                continue
            path = os.path.normpath(os.path.join(relative, name)).replace(os.sep, "/")
            if path in ALLOWED:
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    code = line.split("//", 1)[0]
                    for pattern, what in CALLS:
                        if pattern.search(code):
                            found.append(f"{path}:{number}: {what} outside the limited readers")
    return found


class LimitedReadersTest(unittest.TestCase):
    def test_the_sources_parse_only_through_the_limited_readers(self):
        found = unlimited_parses(ROOT)
        self.assertEqual(found, [], "\n".join(found))

    def test_planted_calls_are_found_where_they_are_not_allowed(self):
        cases = [
            ("services/levels/Index.cpp", "    document.parse<0>(text.data());\n", True),
            ("editor/model/Settings.cpp", "    m_document->parse<rapidxml::parse_full>(text);\n", True),
            ("online/service/Reply.cpp", "    Json::CharReaderBuilder builder;\n", True),
            ("tools/dump/main.cpp", "    Json::Reader reader;\n", True),
            ("engine/core/files/Other.cpp", "    document.Parse(data, length);\n", True),
            ("services/util/XmlText.cpp", "        document.parse<0>(text);\n", False),
            ("platform/JsonText.cpp", "    Json::CharReaderBuilder builder;\n", False),
            ("tests/services/IndexTest.cpp", "    document.parse<0>(text.data());\n", False),
            ("bench/save/Bench.cpp", "    document.parse<0>(text.data());\n", False),
            ("services/levels/Index.cpp", "    // document.parse<0>(text) would not limit nesting\n", False),
            ("services/levels/Index.cpp", "    parseXmlText(document, text.data());\n", False),
        ]
        for path, line, flagged in cases:
            with self.subTest(path=path, line=line.strip()), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, os.path.dirname(path)))
                with open(os.path.join(root, path), "w") as planted:
                    planted.write(line)
                self.assertEqual(bool(unlimited_parses(root)), flagged)


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
