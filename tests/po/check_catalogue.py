#!/usr/bin/env python3
"""Checks that every text a user sees has its English translation.

1. Every text the sources mark (Translated, TranslatedWith,
   TranslatableText; po/extract-texts.sh lists them) has a translation in
   po/en.po that is not empty and not fuzzy, with the same placeholders.
2. No Chinese text in the sources escapes the marks, but for the ones kept
   on purpose in the system's own words (below).
3. The desktop entry has an English value for every key it gives in
   Chinese.

Usage: check_catalogue.py SOURCE_DIR DESKTOP_ENTRY
"""
import pathlib
import re
import subprocess
import sys
import tempfile

# Texts that stay in the system's own words in every language, and why.
KEPT_TEXTS = {
    # The labels of an error record: the error log is stored data.
    "时间:    ", "信息:    ", "备注:    ", "行号:    ", "类名:    ", "文件:    ",
    # The name of a settings key that is never shown and never written.
    "应用程序向导生成的本地应用程序",
}
MARKS = ("Translated", "TranslatedWith", "TranslatableText")
SOURCE_FOLDERS = ("app", "cli", "Common", "platform")
CJK = re.compile(r"[\u2e80-\u9fff\uff00-\uffef]")
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
MARK_BEFORE = re.compile(r"\b(?:%s)\(\s*$" % "|".join(MARKS))
PLACEHOLDER = re.compile(r"%[1-9]")

failures = []


def fail(message):
    failures.append(message)


def check_catalogue(root):
    with tempfile.TemporaryDirectory() as work:
        template = pathlib.Path(work) / "vorlane.pot"
        subprocess.run([str(root / "po" / "extract-texts.sh"), str(template)], check=True,
                       stderr=subprocess.DEVNULL)
        compared = subprocess.run(["msgcmp", str(root / "po" / "en.po"), str(template)],
                                  capture_output=True, text=True)
        texts = set(re.findall(r'^msgid "(.+)"$', template.read_text(), re.M))
    catalogue = (root / "po" / "en.po").read_text()
    entries = re.findall(r'^msgid "(.*)"\nmsgstr "(.*)"$', catalogue, re.M)
    if compared.returncode != 0:
        translated = {original for original, translation in entries if translation}
        missing = ", ".join(sorted(texts - translated)) or "see below"
        fail(f"po/en.po lacks translations of {missing} (run po/update-catalogue.sh, then translate):\n"
             + compared.stderr)
    for original, translation in entries:
        if sorted(PLACEHOLDER.findall(original)) != sorted(PLACEHOLDER.findall(translation)):
            fail(f"po/en.po: {original!r} and {translation!r} differ in their placeholders")


def check_marks(root):
    for folder in SOURCE_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if not path.is_file() or not (path.suffix in (".cpp", ".h") or path.name == "List"):
                continue
            text = path.read_text(encoding="utf-8")
            for match in LITERAL.finditer(text):
                literal = match.group(1)
                if not CJK.search(literal) or literal in KEPT_TEXTS:
                    continue
                line_start = text.rfind("\n", 0, match.start()) + 1
                if text[line_start:match.start()].lstrip().startswith("//"):
                    continue
                if not MARK_BEFORE.search(text[max(0, match.start() - 80):match.start()]):
                    line = text.count("\n", 0, match.start()) + 1
                    fail(f"{path.relative_to(root)}:{line}: \"{literal}\" is shown untranslated; "
                         "pass it through Translated (CONTRIBUTING.md, \"Texts\")")


def check_desktop_entry(path):
    values = dict(re.findall(r"^([A-Za-z]+(?:\[[A-Za-z_@]+\])?)=(.*)$", pathlib.Path(path).read_text(), re.M))
    for key, value in values.items():
        if not key.endswith("[zh_CN]"):
            continue
        default = values.get(key[: -len("[zh_CN]")])
        if default is None or CJK.search(default):
            fail(f"{path}: {key} has no English default")
    for key in ("Name", "GenericName", "Comment"):
        if key + "[zh_CN]" not in values:
            fail(f"{path}: no {key}[zh_CN]")


def main():
    root = pathlib.Path(sys.argv[1])
    check_catalogue(root)
    check_marks(root)
    check_desktop_entry(sys.argv[2])
    for message in failures:
        print(message, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
