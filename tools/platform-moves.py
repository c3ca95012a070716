#!/usr/bin/env python3
"""Rewrites the includes of the tree after Platform's files moved (tools/platform-moves.txt).

    tools/platform-moves.py [TREE]

Every source file under TREE (the tree this script lies in by default) gets its includes of a moved
file rewritten to the file's new place: <Foundation/Value.h> becomes <Base/Value.h>, and a quoted
include of a neighbour that is no longer one ("Value.h" in Platform/Foundation, "UIView.h" in
Simulator/Screen/Snapshot.cpp, which came from Platform/UIKit) becomes <Base/Value.h>, <UIKit/UIView.h>.
Paths in the list are relative to the include roots, Simulator/ and Platform/ alike.
A file that came to the tree from a branch made before the moves is rewritten the same way, whether
it sits in its old folder or in its new one. Running it again changes nothing. It names the files it
rewrote; run clang-format on them to sort their includes again.
"""

import os
import re
import subprocess
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm")
# The include roots that hold the moved files: our own code (Simulator/) and the stand-ins (Platform/).
# The later move of Base, SimulatedDevice, CommandLoop and Screen from Platform/ to Simulator/ kept
# every include string, so a path in platform-moves.txt is the same under either root.
ROOTS = ("Simulator", "Platform")
INCLUDE = re.compile(r'^(\s*#\s*include\s*)([<"])([^>"]+)([>"])', re.MULTILINE)


def read_moves(path):
    moves = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            old, new = line.split()
            moves[old] = new
    return moves


def rewrite(tree, relative, moves, moved_from):
    path = os.path.join(tree, relative)
    with open(path, encoding="utf-8") as source:
        text = source.read()

    def exists(inside_root):
        return any(os.path.isfile(os.path.join(tree, root, inside_root)) for root in ROOTS)

    # The file's folder relative to its include root now, and the folder its old neighbours were in.
    inside = None
    for root in ROOTS:
        if relative.startswith(root + "/"):
            inside = relative[len(root) + 1:]
    folder = os.path.dirname(inside) if inside is not None else None
    old_folder = os.path.dirname(moved_from.get(inside, inside)) if inside is not None else None

    def replace(match):
        lead, opening, name, closing = match.groups()
        if name in moves:
            return f"{lead}{opening}{moves[name]}{closing}"
        if opening != '"' or "/" in name or folder is None:
            return match.group(0)
        if exists(os.path.join(folder, name)):
            return match.group(0)
        target = moves.get(f"{old_folder}/{name}", f"{old_folder}/{name}")
        if not exists(target):
            return match.group(0)
        if os.path.dirname(target) == folder:
            return f'{lead}"{os.path.basename(target)}"'
        return f"{lead}<{target}>"

    changed = INCLUDE.sub(replace, text)
    if changed != text:
        with open(path, "w", encoding="utf-8") as source:
            source.write(changed)
        return True
    return False


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    tree = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(here)
    moves = read_moves(os.path.join(here, "platform-moves.txt"))
    moved_from = {new: old for old, new in moves.items()}
    files = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=tree,
        check=True, capture_output=True, text=True).stdout.split("\n")
    count = 0
    for relative in files:
        if relative.endswith(SOURCE_EXTENSIONS) and os.path.isfile(os.path.join(tree, relative)):
            if rewrite(tree, relative, moves, moved_from):
                print(relative)
                count += 1
    print(f"{count} file(s) rewritten", file=sys.stderr)


if __name__ == "__main__":
    main()
