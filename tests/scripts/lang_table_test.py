#!/usr/bin/env python3
"""The texts of the built data folder's "lang.json" against the bitmap fonts the game draws them
with: for each of the thirteen languages the font of that language is there (in the folder's top
and in both resolution folders), and every text a label shows in that language (its own, or the
English one where its own is empty) has a glyph in that font for each of its characters. A font
that is missing draws no label at all, and a character without a glyph is left out of the label.
The planted cases change one thing in a copy of what was read and must each be reported.

    lang_table_test.py <Resources folder>
"""
import copy
import json
import os
import re
import sys
import unittest

RESOURCES = None

# Language index: column code and font, as the game's localisation has them.
LANGUAGES = [
    ("en", "font.fnt"), ("fr", "font.fnt"), ("it", "font.fnt"), ("de", "font.fnt"), ("es", "font.fnt"),
    ("fi", "font.fnt"), ("zh-CN", "font-cn.fnt"), ("ja", "font-jp.fnt"), ("ko", "font-kr.fnt"),
    ("ru", "font-ru.fnt"), ("pt-BR", "font.fnt"), ("cs", "font.fnt"), ("sr", "font.fnt"),
]
FOLDERS = ["", "hd", "hd2x"]
# Characters a label lays out without a glyph.
LAYOUT_ONLY = {"\n"}


def read_glyphs(path):
    glyphs = set()
    with open(path, encoding="utf-8") as fnt:
        for line in fnt:
            match = re.match(r"char\s+id=(\d+)", line)
            if match:
                glyphs.add(int(match.group(1)))
    return glyphs


def read_table(resources):
    with open(os.path.join(resources, "lang.json"), encoding="utf-8") as table:
        return json.load(table)


def texts_by_language(table):
    """Each language index to {key: the text a label shows}."""
    columns = {}
    for column, code in enumerate(table.get("_quillow_locales", [])):
        for language, (known, _) in enumerate(LANGUAGES):
            if code == known:
                columns[language] = column
    shown = {language: {} for language in range(len(LANGUAGES))}
    for key, row in table.items():
        if key == "_quillow_locales" or not isinstance(row, list):
            continue
        cell = lambda column: row[column] if column is not None and column < len(row) and isinstance(row[column], str) else ""
        english = cell(columns.get(0))
        for language in range(len(LANGUAGES)):
            own = cell(columns.get(language))
            shown[language][key] = own if own else english
    return shown


def faults(table, fonts):
    """What cannot be drawn: fonts is {(folder, font name): set of glyphs, or None when missing}."""
    found = []
    shown = texts_by_language(table)
    for language, (code, font) in enumerate(LANGUAGES):
        for folder in FOLDERS:
            glyphs = fonts.get((folder, font))
            if glyphs is None:
                found.append("%s: %s is missing" % (code, os.path.join(folder, font)))
                continue
            for key, text in sorted(shown[language].items()):
                missing = sorted({c for c in text if c not in LAYOUT_ONLY and ord(c) not in glyphs})
                if missing:
                    found.append("%s: %s has no glyph for %s in %s" % (code, os.path.join(folder, font),
                                                                      "".join(missing), key))
    return found


def read_fonts(resources):
    fonts = {}
    for folder in FOLDERS:
        for _, font in LANGUAGES:
            path = os.path.join(resources, folder, font)
            fonts[(folder, font)] = read_glyphs(path) if os.path.exists(path) else None
    return fonts


class LangTableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.table = read_table(RESOURCES)
        cls.fonts = read_fonts(RESOURCES)

    def test_every_language_draws_every_text(self):
        self.assertEqual(faults(self.table, self.fonts), [])

    def test_planted_faults_are_reported(self):
        missing_font = copy.deepcopy(self.fonts)
        missing_font[("hd", "font-jp.fnt")] = None
        self.assertIn("ja: hd/font-jp.fnt is missing", faults(self.table, missing_font))

        russian = self.table["_quillow_locales"].index("ru")
        latin_only = copy.deepcopy(self.table)
        row = ["Back"] * (russian + 1)
        row[russian] = "Назад"
        latin_only["PLANTED_KEY"] = row
        fonts = copy.deepcopy(self.fonts)
        fonts[("hd2x", "font-ru.fnt")] = set(range(32, 127))
        self.assertTrue(any(f.startswith("ru: hd2x/font-ru.fnt has no glyph for") and f.endswith("PLANTED_KEY")
                            for f in faults(latin_only, fonts)))

        # An empty Russian text reads in English, which the Russian font draws.
        fallback = copy.deepcopy(self.table)
        row = ["Ça va"] + [""] * russian
        fallback["PLANTED_KEY"] = row
        self.assertTrue(any(f.startswith("ru: font-ru.fnt has no glyph for Ç in PLANTED_KEY")
                            for f in faults(fallback, self.fonts)))


if __name__ == "__main__":
    RESOURCES = sys.argv.pop(1)
    unittest.main()
