#!/usr/bin/env python3
"""Checks that every folder under src/ includes only what the layer table allows.

The table is the one in ARCHITECTURE.md, section "Layers": its first column names
the folders of a row (`src/NAME/`), its last column what they may include, each
entry in backticks: a folder of ours (`common/`), one header of another folder
(`lsp/record_guide.h`), or a third-party library by the folder of its headers
(`nlohmann/`, `CLI/`). A folder always includes its own headers. Reading the table
from the document keeps one statement of the rule: the check and the map cannot
disagree.

    check_layers.py ARCHITECTURE.md SRC_FOLDER

Exit status 0 when every include is allowed; 1 with one line per fault
(file:line, the include, the rule it breaks); 2 when the table cannot be read.
"""

import os
import re
import sys

# The third-party libraries whose headers are named by a folder; an include
# <NAME/...> of these is checked like one of our folders.
THIRD_PARTY = ("CLI", "nlohmann")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
ENTRY = re.compile(r"`([^`]+)`")


def read_table(path):
    """Returns {folder: set of allowed entries}, in the table's order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = lines.index("## Layers")
    except ValueError:
        sys.exit(f"{path}: no section \"## Layers\"")
    table = {}
    for line in lines[start + 1 :]:
        if line.startswith("## "):
            break
        if not line.startswith("| `src/"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        folders = [e.strip("/")[len("src/") :] for e in ENTRY.findall(cells[0])]
        allowed = set(ENTRY.findall(cells[-1]))
        for folder in folders:
            if "/" in folder or not folder:
                sys.exit(f"{path}: the layer table names '{folder}', not one folder of src/")
            table[folder] = allowed
    if not table:
        sys.exit(f"{path}: the section \"## Layers\" holds no table of folders")
    return table


def checked_name(quote, name, folders):
    """The include's first folder when the rule applies to it, else None."""
    head = name.split("/", 1)[0]
    if "/" in name and (head in folders or head in THIRD_PARTY):
        return head
    if quote == '"':
        return ""  # a quoted include names a folder of ours; "" is none of them
    return None  # a system or standard header


def main(argv):
    if len(argv) != 3:
        print("usage: check_layers.py ARCHITECTURE.md SRC_FOLDER", file=sys.stderr)
        return 2
    table_path, src = argv[1], argv[2]
    try:
        table = read_table(table_path)
    except OSError as e:
        print(f"{table_path}: {e.strerror}", file=sys.stderr)
        return 2
    faults = []
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in table:
            faults.append(f"{src}/{folder}/: a folder that the layer table of {table_path} "
                          "does not list")
            continue
        allowed = table[folder]
        for root, _, names in os.walk(os.path.join(src, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, included = m.groups()
                        head = checked_name(quote, included, table)
                        if head is None or head == folder:
                            continue
                        if f"{head}/" in allowed or included in allowed:
                            continue
                        rule = ("only " + ", ".join(sorted(allowed))) if allowed else "nothing of ours"
                        closing = ">" if quote == "<" else quote
                        faults.append(f"{path}:{number}: #include {quote}{included}{closing}: "
                                      f"src/{folder}/ may include {rule}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} fault(s) outside the layer table of {table_path}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
