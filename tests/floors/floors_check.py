#!/usr/bin/env python3
"""Fails when the program's folders break their floors.

Two rules, both read from the tree itself:
  * a file in a folder includes only headers of its own folder and of the folders its line in
    cmake/floors.txt names (the same table CMake links the libraries by);
  * a statement on a table of the store (the tables and indexes store/ creates, store/Schema.cpp
    above all) stands only in store/; tests and benchmarks are not checked, their fixtures may set up rows.
Prints one line per offence and exits 1 when there is any.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

SOURCE_SUFFIXES = (".cpp", ".h")
STORE = "store"
SCHEMA = os.path.join(STORE, "Schema.cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def read_floors(path):
    """The table: folder -> folders it may include, in the file's order."""
    floors = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, sep, below = line.partition(":")
            if not sep or not name.strip():
                raise SystemExit(f"{path}:{number}: expected 'folder: folders below'")
            below = below.split()
            for b in below:
                if b not in floors:
                    raise SystemExit(f"{path}:{number}: {name.strip()} names {b}, which is not a floor below it")
            floors[name.strip()] = set(below)
    return floors


def source_files(root, folder):
    top = os.path.join(root, folder)
    for directory, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, name)


def code_and_strings(text):
    """The text with comments blanked (line breaks kept), and the string literals with their
    line numbers, adjacent literals ("a" "b") joined as the compiler joins them."""
    code = []
    literals = []  # [line, text, how many code pieces there were after the literal]
    i, n, line = 0, len(text), 1

    def emit(chunk):
        nonlocal line
        code.append(chunk)
        line += chunk.count("\n")

    def literal(start_line, value, start):
        # Only blanks between this literal and the one before: the compiler makes one of them.
        if literals and "".join(code[literals[-1][2]:start]).strip() == "":
            literals[-1][1] += value
            literals[-1][2] = len(code)
        else:
            literals.append([start_line, value, len(code)])

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            emit(" " * (j - i))
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            emit(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            start, start_line = len(code), line
            emit(text[i:end])
            literal(start_line, text[i + raw.end():end - len(close)], start)
            i = end
            continue
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            start, start_line = len(code), line
            emit(text[i:j])
            if c == '"':
                literal(start_line, text[i + 1:j - 1], start)
            i = j
            continue
        emit(c)
        i += 1
    return "".join(code), [(l, t) for l, t, _ in literals]


def statement_pattern(tables):
    names = "|".join(sorted((re.escape(t) for t in tables), key=len, reverse=True))
    table = r"\s+[\[\"`]?(?:main\.|temp\.)?(" + names + r")\b"
    keywords = (r"(?i:select\b[^;]*?\b(?:from|join)"
                r"|insert\s+(?:or\s+\w+\s+)?into"
                r"|replace\s+into"
                r"|update(?:\s+or\s+\w+)?"
                r"|delete\s+from"
                r"|(?:create|drop|alter)\s+(?:temp\w*\s+)?(?:table|(?:unique\s+)?index|view|trigger)"
                r"(?:\s+if\s+(?:not\s+)?exists)?(?:\s+[\w\"\[\]]+\s+on)?)")
    return re.compile(keywords + table)


def store_tables(root):
    """The tables and indexes the store creates (store/Schema.cpp and any other store module,
    temporary tables too)."""
    names = set()
    creates = re.compile(r"(?i:create\s+(?:temp\w*\s+)?(?:table|(?:unique\s+)?index)\s+(?:if\s+not\s+exists\s+)?)"
                         r"[\[\"`]?(\w+)")
    for path in source_files(root, STORE):
        with open(path, encoding="utf-8", errors="replace") as f:
            _, literals = code_and_strings(f.read())
        for _, text in literals:
            names.update(creates.findall(text))
    if not os.path.exists(os.path.join(root, SCHEMA)) or not names:
        raise SystemExit(f"{os.path.join(root, SCHEMA)}: no CREATE TABLE found, so no table to look for")
    return names


def check(root, floors_file):
    floors = read_floors(floors_file)
    tables = store_tables(root)
    statement = statement_pattern(tables)
    top_folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    offences = []
    for folder, allowed in floors.items():
        for path in source_files(root, folder):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            rel = os.path.relpath(path, root)
            code, literals = code_and_strings(text)
            for m in INCLUDE.finditer(code):
                target = m.group(1).split("/", 1)[0]
                if "/" not in m.group(1) or target == folder or target not in top_folders:
                    continue
                if target not in allowed:
                    line = code.count("\n", 0, m.start()) + 1
                    offences.append(f"{rel}:{line}: includes {m.group(1)}, but {folder}/ may include only "
                                    f"{', '.join(sorted(allowed)) or 'nothing outside itself'}")
            if folder == STORE:
                continue
            for line, value in literals:
                s = statement.search(value)
                if s:
                    offences.append(f"{rel}:{line}: statement on table {s.group(1)} outside {STORE}/: "
                                    f"\"{value.strip()[:80]}\"")
    return offences


def library_symbols(path):
    """Strong symbols the archive defines, and the symbols it leaves undefined."""
    nm = shutil.which("nm")
    if not nm:
        raise SystemExit("nm (binutils) is needed for --libs")
    defined, undefined = set(), set()
    out = subprocess.run([nm, "-g", path], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TDBR":
            defined.add(parts[2])
        elif len(parts) == 2 and parts[0] == "U":
            undefined.add(parts[1])
    return defined, undefined


def check_libraries(libdir, floors_file):
    floors = read_floors(floors_file)
    owner, uses = {}, {}
    for folder in floors:
        path = os.path.join(libdir, f"libvellomar_{folder}.a")
        if not os.path.exists(path):
            return [f"{path}: missing; build the program first"]
        defined, uses[folder] = library_symbols(path)
        for symbol in defined:
            owner.setdefault(symbol, folder)
    offences = []
    for folder, allowed in floors.items():
        for symbol in sorted(uses[folder]):
            home = owner.get(symbol)
            if home and home != folder and home not in allowed:
                offences.append(f"libvellomar_{folder}.a uses {symbol} of libvellomar_{home}.a, "
                                f"which is not below {folder}/")
    return offences


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(here)))
    parser.add_argument("--floors", help="the table (default: ROOT/cmake/floors.txt)")
    parser.add_argument("--libs", help="the build folder holding libvellomar_<folder>.a: check their symbols too")
    args = parser.parse_args()
    floors_file = args.floors or os.path.join(args.root, "cmake", "floors.txt")
    offences = check(args.root, floors_file)
    if args.libs:
        offences += check_libraries(args.libs, floors_file)
    for o in offences:
        print(o)
    if offences:
        print(f"{len(offences)} offence(s) against the floors")
        return 1
    print("floors hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
