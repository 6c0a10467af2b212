#!/usr/bin/env python3
"""check_imports.py ROOT: checks that the Python files of the tree at ROOT
keep the import map of docs/layout.md.

- pyelftools (elftools) is imported in kit/elf alone: every other reader of
  ELF goes through kit/elf.
- Within the kit, each package uses only those below it: elf nothing of the
  kit; ppc32 and record elf; the checks of kit/object elf, ppc32 and record.
  So the ELF reader never depends on the machine code or the records, and
  no package of the kit on a check.
- The tests, the tools and configure's checks (tests/, tools/, cmake/,
  scripts/) use the kit's packages, and nothing uses them: a kit file can
  reach only kit/ on its path, and no file edits sys.path.

The fixtures under tests/fixtures/ are data, not code of the tree, and are
not read.  Prints one FAIL line per import that breaks the map, naming the
file, its line and the rule, then a last line with the count; exits 0 when
none does, 1 when one does, 2 when a file cannot be read or parsed."""

import ast
import os
import sys

KIT_PACKAGES = ("elf", "ppc32", "record")
# What each folder of the kit may import of the kit's packages.
KIT_USES = {
    "kit/elf": ("elf",),
    "kit/ppc32": ("elf", "ppc32"),
    "kit/record": ("elf", "record"),
    "kit/object": KIT_PACKAGES,
}
OUTSIDE_KIT = ("tests", "tools", "cmake", "scripts")
ELFTOOLS_HOME = "kit/elf"


def python_files(root):
    """Every .py file of the folders the map covers, as paths from root."""
    for top in ("kit",) + OUTSIDE_KIT:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            rel = os.path.relpath(folder, root).replace(os.sep, "/")
            if rel == "tests/fixtures" or rel.startswith("tests/fixtures/"):
                subfolders[:] = []
                continue
            subfolders[:] = sorted(d for d in subfolders if d != "__pycache__")
            for name in sorted(files):
                if name.endswith(".py"):
                    yield f"{rel}/{name}"


def imports(tree):
    """(line, top-level name) of each module imported."""
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            for alias in node.names:
                yield node.lineno, alias.name.split(".")[0]
        elif isinstance(node, ast.ImportFrom) and node.module and not node.level:
            yield node.lineno, node.module.split(".")[0]


def is_sys_path(node):
    """Whether node is sys.path, or a slice or item of it."""
    if isinstance(node, ast.Subscript):
        node = node.value
    return (isinstance(node, ast.Attribute) and node.attr == "path"
            and isinstance(node.value, ast.Name) and node.value.id == "sys")


def edits_sys_path(tree):
    """The lines that change sys.path: a call of one of its methods, or an
    assignment to it or into it."""
    for node in ast.walk(tree):
        if isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute):
            if is_sys_path(node.func.value):
                yield node.lineno
        elif isinstance(node, ast.Assign):
            if any(is_sys_path(t) for t in node.targets):
                yield node.lineno
        elif isinstance(node, ast.AugAssign) and is_sys_path(node.target):
            yield node.lineno


def breaks(path, tree):
    """'<line>: <what>' for each import of path that breaks the map."""
    folder = path.rsplit("/", 1)[0]
    kit_folder = "/".join(folder.split("/")[:2]) if folder.startswith("kit/") else None
    for line, name in imports(tree):
        if name == "elftools" and not folder.startswith(ELFTOOLS_HOME):
            yield line, ("imports elftools, which kit/elf alone imports: read "
                         "ELF through kit/elf")
        elif name in KIT_PACKAGES and kit_folder is not None:
            allowed = KIT_USES.get(kit_folder, ())
            if name not in allowed:
                yield line, (f"imports the kit's {name}, which {kit_folder} may "
                             f"not use (it uses {', '.join(allowed) or 'none'})")
    for line in edits_sys_path(tree):
        yield line, "edits sys.path: the kit is on PYTHONPATH (LDEXPF_PYTHON)"


def main(argv):
    if len(argv) != 2:
        print("usage: check_imports.py ROOT", file=sys.stderr)
        return 2
    root = argv[1]
    if not os.path.isdir(os.path.join(root, "kit")):
        print(f"check_imports: {root}: no kit/ folder, not a tree of this project",
              file=sys.stderr)
        return 2
    failures, count = 0, 0
    for path in python_files(root):
        try:
            with open(os.path.join(root, path), "rb") as f:
                tree = ast.parse(f.read(), filename=path)
        except OSError as error:
            print(f"check_imports: {path}: cannot be read ({error.strerror})",
                  file=sys.stderr)
            return 2
        except (SyntaxError, ValueError) as error:
            print(f"check_imports: {path}: cannot be parsed ({error})",
                  file=sys.stderr)
            return 2
        count += 1
        for line, what in sorted(breaks(path, tree)):
            print(f"FAIL: {path}:{line}: {what}")
            failures += 1
    if failures:
        print(f"{failures} import(s) break the map, in {count} Python file(s)")
        return 1
    print(f"ok: {count} Python file(s) keep the import map")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
