#!/usr/bin/python3
"""The terminal emulator behind the pseudo-terminal tests: what a program drew, cell by cell.

Reads commands on standard input and keeps one emulated screen (python3-pyte):

    D <count>\\n<count bytes>   the program drew these bytes
    R <columns> <rows>\\n       the terminal was resized
    S\\n                        print the screen as one line of JSON

The screen is {"columns", "rows", "cursor": [column, row], "alternate": bool, "cells": [[cell...]...]}
with each cell {"c": text, "fg": colour, "bg": colour, "b": bold, "r": reverse}. A colour is "default",
one of the eight names ("red", "brightred"...) or six hex digits. The right half of a wide character
is a cell with an empty text, so a test sees where a terminal would have drawn a glyph twice as wide.
"""

import json
import sys

import pyte


class AlternateScreen(pyte.Screen):
    """Tells whether the program switched to the alternate screen (pyte draws both on one)."""

    def __init__(self, columns, rows):
        super().__init__(columns, rows)
        self.alternate = False

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and 1049 in modes:
            self.alternate = True
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and 1049 in modes:
            self.alternate = False
        super().reset_mode(*modes, **kwargs)


def dump(screen):
    cells = []
    for row in range(screen.lines):
        line = screen.buffer[row]
        cells.append([{"c": line[column].data, "fg": line[column].fg, "bg": line[column].bg,
                       "b": line[column].bold, "r": line[column].reverse}
                      for column in range(screen.columns)])
    return {"columns": screen.columns, "rows": screen.lines,
            "cursor": [screen.cursor.x, screen.cursor.y], "alternate": screen.alternate, "cells": cells}


def main():
    columns, rows = int(sys.argv[1]), int(sys.argv[2])
    screen = AlternateScreen(columns, rows)
    stream = pyte.ByteStream(screen)
    source = sys.stdin.buffer
    while True:
        header = source.readline()
        if not header:
            return
        words = header.split()
        if not words:
            continue
        if words[0] == b"D":
            stream.feed(source.read(int(words[1])))
        elif words[0] == b"R":
            screen.resize(int(words[2]), int(words[1]))
        elif words[0] == b"S":
            sys.stdout.write(json.dumps(dump(screen)) + "\n")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
