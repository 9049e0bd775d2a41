#!/usr/bin/env python3
"""Checks the operator's manual: every page parses, every link and picture it
names is there (anchors included), every picture is a PNG, and the English
and Russian pages have the same sections. With the project's folder, it also
holds what the manuals, the man pages and the README name against the
program's own tables, in both languages: every menu path is a menu and an
item of the window (as the Russian window names them in Russian texts),
every menu key the window has is named, every [Section] Key= is a key the
program reads, and the exit statuses are the commands' own.

Usage: check_manual.py MANUAL_FOLDER [PROJECT_FOLDER]
"""
import html
import html.parser
import os
import re
import sys
import urllib.parse
import xml.etree.ElementTree as ET


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.targets = []  # (attribute, value)
        self.sections = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
            if tag == "h2":
                self.sections.append(attrs["id"])
        for name in ("href", "src"):
            if name in attrs:
                self.targets.append((tag, attrs[name]))


def read(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    return page


def shown(text):
    """A menu text as a person writes it: no mnemonic, no dots, one space."""
    return " ".join(text.replace("&", "").replace("...", "").replace("\u2026", "").split())


def program_menus(project):
    """The window's menus and their items, in English and in Russian."""
    with open(os.path.join(project, "src/ui/main_window.cpp"), encoding="utf-8") as f:
        source = f.read()
    titles = dict(re.findall(r'auto\* (\w+) = menuBar\(\)->addMenu\(tr\("([^"]*)"\)\)', source))
    items = {title: [] for title in titles.values()}
    for menu, item in re.findall(r'(\w+)->addAction\(tr\("([^"]*)"\)', source):
        if menu in titles:
            items[titles[menu]].append(item)
    translated = {}
    for context in ET.parse(os.path.join(project, "translations/qz-explorer_ru.ts")).getroot().iter("context"):
        if context.findtext("name") == "qz::app::TfrmMain":
            for message in context.iter("message"):
                translated[message.findtext("source")] = message.findtext("translation") or ""
    english = {shown(title): {shown(item) for item in its} for title, its in items.items()}
    russian = {shown(translated.get(title, "")): {shown(translated.get(item, "")) for item in its}
               for title, its in items.items()}
    keys = set()
    for modifier, key in re.findall(r'setShortcut\(QKeySequence\((Qt::CTRL \| )?Qt::Key_(\w+)\)\)', source):
        keys.add(("Ctrl+" if modifier else "") + key)
    return english, russian, keys


def menu_paths(text):
    """Every "Menu > item" a text names: (menu, what follows it)."""
    text = " ".join(html.unescape(re.sub(r"<[^>]+>", "", text)).split())
    return re.findall(r"(\w+) > ([^>]+?)(?=$| > |[(),;:\u00ab\u00bb\"]|\. )", text)


def check_tables(project, manual_folder):
    problems = []
    english, russian, keys = program_menus(project)
    texts = {
        "en": [os.path.join(manual_folder, "en/index.html"), os.path.join(project, "packaging/qz-explorer.1"),
               os.path.join(project, "README.md")],
        "ru": [os.path.join(manual_folder, "ru/index.html"), os.path.join(project, "packaging/qz-explorer.ru.1")],
    }
    menus_of = {"en": english, "ru": russian}
    with open(os.path.join(project, "src/core/command_line.h"), encoding="utf-8") as f:
        statuses = {int(value) for value in re.findall(r"kCommand\w+ = (\d+);", f.read())}
    sources = []
    for top, _, files in os.walk(os.path.join(project, "src")):
        for name in files:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(top, name), encoding="utf-8") as f:
                    sources.append(f.read())
    for language, paths in texts.items():
        menus = menus_of[language]
        for path in paths:
            with open(path, encoding="utf-8") as f:
                text = f.read()
            if path.endswith(".1"):
                text = re.sub(r"\\f[BIRP]|\\\(..|\\", "", text).replace("\n", " ")
            for menu, rest in menu_paths(text):
                if menu not in menus:
                    if menu in {title for names in menus_of.values() for title in names}:
                        problems.append("%s: the menu %s is not as this language's window names it" % (path, menu))
                    continue
                if not any(rest.startswith(item) for item in menus[menu]):
                    problems.append("%s: %s > %s is no item of the window's menu" % (path, menu, rest))
            # [Section] Key= and, of the sections named by the operator, [Route <name>] Key=.
            for section, named, key in set(re.findall(r"\[([A-Z][A-Za-z]*)( [^\]<]+)?\] ?([A-Z][A-Za-z]*)=", text)):
                literal = '"%s/%s"' % (section, key)
                opening = '"%s ' % section if named else '"%s/' % section
                if not any((not named and literal in source) or (opening in source and '"%s"' % key in source)
                           for source in sources):
                    problems.append("%s: [%s] %s= is no key the program reads" % (path, section, key))
            if path.endswith(".1"):
                part = re.search(r"\.SH (EXIT STATUS|КОД ЗАВЕРШЕНИЯ)(.*?)\.SH", text, re.S)
                named = {int(n) for n in re.findall(r"\b([0-9])\b", part.group(2))} if part else set()
                if named != statuses:
                    problems.append("%s: the exit statuses named %s are not the commands' %s"
                                    % (path, sorted(named), sorted(statuses)))
            if path.endswith("index.html"):
                for key in keys:
                    if "<b>%s</b>" % key not in text:
                        problems.append("%s: the window's key %s is not named" % (path, key))
    return problems


def main():
    folder = sys.argv[1]
    pages = {}
    for language in ("en", "ru"):
        path = os.path.join(folder, language, "index.html")
        if not os.path.isfile(path):
            sys.exit("no page " + path)
        pages[path] = read(path)
    problems = []
    for path, page in pages.items():
        for tag, target in page.targets:
            parts = urllib.parse.urlsplit(target)
            if parts.scheme:
                problems.append("%s: %s points outside the manual" % (path, target))
                continue
            file = os.path.normpath(os.path.join(os.path.dirname(path), parts.path)) if parts.path else path
            if not os.path.isfile(file):
                problems.append("%s: %s is missing" % (path, target))
                continue
            if tag == "img":
                with open(file, "rb") as f:
                    if f.read(8) != b"\x89PNG\r\n\x1a\n":
                        problems.append("%s: %s is not a PNG" % (path, target))
            if parts.fragment:
                if file not in pages:
                    pages[file] = read(file)
                if parts.fragment not in pages[file].ids:
                    problems.append("%s: %s names no section" % (path, target))
    english, russian = (pages[os.path.join(folder, language, "index.html")] for language in ("en", "ru"))
    if english.sections != russian.sections:
        problems.append("the English and Russian pages have different sections: %s / %s"
                        % (english.sections, russian.sections))
    if len(sys.argv) > 2:
        problems += check_tables(sys.argv[2], folder)
    for problem in problems:
        print(problem)
    print("manual: %d pages, %d links and pictures, %d problems"
          % (2, sum(len(p.targets) for p in list(pages.values())[:2]), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
