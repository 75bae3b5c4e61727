#!/usr/bin/env python3
"""Fails when headers of the tree include each other, directly or round a longer loop.

Quoted includes are resolved from the project root (the one include root) and, failing that,
beside the including file; generated and outside headers are not followed."""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SKIP = {"build", ".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def headers():
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if d not in SKIP and not d.startswith("build")]
        for name in files:
            if name.endswith((".h", ".hpp")):
                yield os.path.relpath(os.path.join(folder, name), ROOT)


def includes(header):
    with open(os.path.join(ROOT, header), encoding="utf-8", errors="replace") as f:
        text = f.read()
    for name in INCLUDE.findall(text):
        for candidate in (name, os.path.join(os.path.dirname(header), name)):
            candidate = os.path.normpath(candidate)
            if os.path.isfile(os.path.join(ROOT, candidate)):
                yield candidate
                break


def main():
    graph = {h: sorted(set(includes(h))) for h in headers()}
    cycles = []
    state = {}  # 1: on the current path, 2: done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                cycles.append(path[path.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        path.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    for cycle in cycles:
        print("include cycle: " + " -> ".join(cycle))
    print(f"{len(graph)} headers, {len(cycles)} include cycles")
    return 1 if cycles else 0


if __name__ == "__main__":
    sys.exit(main())
