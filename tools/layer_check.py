#!/usr/bin/env python3
"""The shape of the tree: layers, include circles, front doors and measures.

  tools/layer_check.py [--root DIR]          checks the sources (fails on a fault)
  tools/layer_check.py --ldd PROGRAM...      checks that core test programs
                                             load no Qt Widgets

Source checks, over the `#include` lines of the non-test sources:
  - folder layers: each folder includes only the folders below it (LAYERS);
  - core files (the sources of lucore, luicom_core, luterm_core and
    lucw_logic, as their CMakeLists.txt name them, and every file of
    platform/, radio/core/ and terminal/core/) include no Qt Widgets, Gui or
    PrintSupport header and no header of a window library (lucommon,
    luicom_ui, luterm_ui, lucw_ui);
  - LuICOM's windows reach the bus only through the radio operations: no
    `IcomPort.Cmd...` or `WaitReply` call outside radio/core;
  - no include circle between modules (a.cpp and a.h are one module) other
    than those of CIRCLES_ALLOWED (a smaller part of one of them is allowed).
Then it prints the measures: the circles, the largest files and the longest
functions of the non-test sources.
"""
import argparse
import glob
import os
import re
import subprocess
import sys

# Which folders each folder may include (non-test sources); a folder not
# named here may include nothing of ours.
LAYERS = {
    "platform": set(),
    "common": {"platform"},
    "radio/core": {"common", "platform"},
    "radio/shell": {"common", "platform", "radio/core"},
    "radio/remote": {"common", "platform", "radio/core", "radio/shell"},
    "radio/scan": {"common", "platform", "radio/core", "radio/shell"},
    "terminal/core": {"common", "platform"},
    "terminal/ui": {"common", "platform", "terminal/core"},
    "cwtrainer": {"common", "platform"},
    "tools": set(),  # civsim models the radios on its own
}
SOURCE_DIRS = ["common", "platform", "radio", "terminal", "cwtrainer", "tools"]

# The libraries whose files are the core of a program, and the window
# libraries they must not reach.
CORE_LIBS = {"lucore", "luicom_core", "luterm_core", "lucw_logic"}
UI_LIBS = {"lucommon", "luicom_ui", "luterm_ui", "lucw_ui"}
# Folders whose every file is core, or window code, whatever the lists say.
CORE_FOLDERS = {"platform", "radio/core", "terminal/core"}
UI_FOLDERS = {"radio/shell", "radio/remote", "radio/scan", "terminal/ui"}
QT_UI_MODULES = ["QtWidgets", "QtGui", "QtPrintSupport"]

# Include circles between modules that may stay (a group of sets of module
# names); a circle that is not (part of) one of these fails the check.
CIRCLES_ALLOWED = []

# Core test programs allowed to load Qt Widgets: none.
WIDGETS_ALLOWED = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


def is_test(path):
    return "/tests/" in "/" + path


def source_files(root):
    files = []
    for d in SOURCE_DIRS:
        for dp, dn, fn in os.walk(os.path.join(root, d)):
            dn[:] = sorted(x for x in dn if x != "tests")
            for f in sorted(fn):
                if f.endswith((".cpp", ".h")):
                    files.append(os.path.relpath(os.path.join(dp, f), root))
    return files


def module(path):
    return os.path.splitext(path)[0]


def folder(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] in ("radio", "terminal") and len(parts) > 2 else parts[0]


def read(root, path):
    with open(os.path.join(root, path), encoding="latin-1") as f:
        return f.read()


def cmake_sources(root):
    """Library name -> the source files its CMakeLists.txt give it."""
    libs = {}
    block = re.compile(r"\b(?:add_library|target_sources)\s*\(\s*(\w+)([^)]*)\)", re.S)
    for cm in glob.glob(os.path.join(root, "**", "CMakeLists.txt"), recursive=True):
        rel_dir = os.path.relpath(os.path.dirname(cm), root)
        if rel_dir.split(os.sep)[0] in ("build", ".git") or rel_dir.startswith("build"):
            continue
        text = re.sub(r"#.*", "", open(cm, encoding="latin-1").read())
        for m in block.finditer(text):
            for tok in m.group(2).split():
                tok = tok.replace("${CMAKE_CURRENT_SOURCE_DIR}/", "")
                if tok.endswith((".cpp", ".h")) and "$" not in tok:
                    path = os.path.normpath(os.path.join(rel_dir, tok))
                    libs.setdefault(m.group(1), set()).add(path)
    return libs


def include_graph(root, files):
    """(module edges, list of (file, line, kind, name, resolved target))."""
    known = set(files)
    byname = {}
    for f in files:
        byname.setdefault(os.path.basename(f), []).append(f)
    edges = {module(f): set() for f in files}
    includes = []
    for f in files:
        text = read(root, f)
        for m in INCLUDE.finditer(text):
            kind, name = m.group(1), m.group(2)
            line = text.count("\n", 0, m.start()) + 1
            target = None
            if kind == '"':
                for cand in (os.path.normpath(os.path.join(os.path.dirname(f), name)), os.path.normpath(name)):
                    if cand in known:
                        target = cand
                        break
                if target is None and len(byname.get(os.path.basename(name), [])) == 1:
                    target = byname[os.path.basename(name)][0]
                if target and module(target) != module(f):
                    edges[module(f)].add(module(target))
            includes.append((f, line, kind, name, target))
    return edges, includes


def strongly_connected(edges):
    index, low, stack, on, groups, counter = {}, {}, [], set(), [], [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return sorted(groups)


def qt_include_dirs(extra):
    dirs = list(extra) + glob.glob("/usr/include/*/qt6") + glob.glob("/usr/include/qt6") + glob.glob(
        "/usr/lib/qt6/include")
    return [d for d in dirs if os.path.isdir(os.path.join(d, "QtCore"))]


def qt_ui_header(name, qt_dirs):
    """The Qt window module a <...> header belongs to, or None."""
    first = name.split("/")[0]
    if first in QT_UI_MODULES:
        return first
    if not name.startswith("Q") or "/" in name:
        return None
    for d in qt_dirs:
        for mod in QT_UI_MODULES:
            if os.path.exists(os.path.join(d, mod, name)):
                return mod
    return None


def strip_code(text):
    """Comments, string and character literals and preprocessor lines blanked
    (line breaks kept), for the brace scan."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # a preprocessor line, with its continuations
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        if c == "\n":
            at_line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
            continue
        m = re.match(r'R"([^(\s]*)\(', text[i:i + 20]) if c == "R" and (i == 0 or not text[i - 1].isalnum()) else None
        if m:
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


FUNC_TAIL = re.compile(r"\)\s*(?:const\b|noexcept\b|override\b|final\b|mutable\b|&|->[^{;]*|\s)*$")
NAME_BEFORE_PAREN = re.compile(r"((?:[A-Za-z_~][\w]*::)*(?:operator\s*[^\s(]+|~?[A-Za-z_]\w*))\s*\(")


def functions(text):
    """(name, first line, line count) of every function body defined at
    namespace or class level."""
    code = strip_code(text)
    found = []
    # stack of (kind, start) with kind in "ns", "class", "func", "other"
    stack = []
    header_start = 0
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if c == "{":
            ctx = stack[-1][0] if stack else "ns"
            header = code[header_start:i]
            kind = "other"
            if ctx in ("ns", "class"):
                h = " ".join(header.split())
                if re.match(r"^(?:inline\s+)?namespace\b", h) or re.match(r'^extern\s+""', h):
                    kind = "ns"
                elif re.match(r"^(?:template\s*<.*>\s*)?(?:class|struct|union)\b", h) and not h.endswith(")"):
                    kind = "class"
                elif re.match(r"^enum\b", h) or h.endswith("="):
                    kind = "other"
                elif re.search(r"\)\s*:[^;]*[\w>]$", h):
                    kind = "init"  # a member's braces in a constructor's initializer list
                elif FUNC_TAIL.search(h) or re.search(r"\)\s*:[^;]*[\)\}]$", h):
                    kind = "func"
            if kind == "init":
                stack.append((kind, i, header_start, header))
                i += 1
                continue
            stack.append((kind, i, header_start, header))
            header_start = i + 1
        elif c == "}":
            if stack and stack[-1][0] == "init":
                stack.pop()  # the header goes on
                i += 1
                continue
            if stack:
                kind, start, hstart, header = stack.pop()
                if kind == "func":
                    first = code.count("\n", 0, hstart + len(header) - len(header.lstrip())) + 1
                    last = code.count("\n", 0, i) + 1
                    m = NAME_BEFORE_PAREN.search(" ".join(header.split()))
                    name = m.group(1) if m else "?"
                    found.append((name, first, last - first + 1))
            header_start = i + 1
        elif c == ";":
            header_start = i + 1
        elif c == ":" and stack and stack[-1][0] == "class":
            # "public:" and its kin end a header
            before = code[header_start:i].strip()
            if before in ("public", "private", "protected", "signals", "public slots", "private slots",
                          "protected slots", "Q_SIGNALS", "Q_SLOTS"):
                header_start = i + 1
        i += 1
    return found


def check_sources(root, extra_qt):
    files = source_files(root)
    product = [f for f in files if not is_test(f)]
    libs = cmake_sources(root)
    lib_of = {}
    for lib, paths in libs.items():
        for p in paths:
            lib_of.setdefault(module(p), lib)

    def layer_kind(path):
        f = folder(path)
        if f in CORE_FOLDERS:
            return "core"
        if f in UI_FOLDERS:
            return "ui"
        lib = lib_of.get(module(path))
        if lib in CORE_LIBS:
            return "core"
        if lib in UI_LIBS:
            return "ui"
        return None

    faults = []
    edges, includes = include_graph(root, product)
    qt_dirs = qt_include_dirs(extra_qt)
    if not qt_dirs:
        print("layer_check: no Qt headers found, the Qt module of <...> headers is not checked", file=sys.stderr)
    for f, line, kind, name, target in includes:
        where = f"{f}:{line}"
        if kind == '"' and target:
            a, b = folder(f), folder(target)
            if a != b and b not in LAYERS.get(a, set()):
                faults.append(f"{where}: {a} includes {target} ({b} is not below it)")
            if layer_kind(f) == "core" and layer_kind(target) == "ui":
                faults.append(f"{where}: core file includes the window header {target}")
        elif kind == "<" and layer_kind(f) == "core":
            mod = qt_ui_header(name, qt_dirs)
            if mod:
                faults.append(f"{where}: core file includes <{name}> ({mod})")

    for f in product:
        if not f.startswith("radio/") or f.startswith("radio/core/"):
            continue
        text = strip_code(read(root, f))
        for pattern, what in ((r"\bIcomPort\s*\.\s*Cmd\w*\s*\(", "a frame builder"),
                              (r"\bWaitReply(?:NoDelay)?\s*\(", "WaitReply")):
            for m in re.finditer(pattern, text):
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{f}:{line}: calls {what} outside radio/core (use the radio operations)")

    groups = strongly_connected(edges)
    allowed_seen = set()
    for g in groups:
        home = [i for i, a in enumerate(CIRCLES_ALLOWED) if set(g) <= a]
        if home:
            allowed_seen.add(home[0])
        else:
            faults.append("include circle: " + " ".join(g))
    stale = [" ".join(sorted(a)) for i, a in enumerate(CIRCLES_ALLOWED) if i not in allowed_seen]

    # The measures.
    print(f"include circles between modules: {len(groups)} ({len(edges)} modules, non-test sources)")
    for g in groups:
        print("  circle:", " ".join(g))
    for s in stale:
        print("  allowed but gone (take it off CIRCLES_ALLOWED):", s)
    sizes = sorted(((read(root, f).count("\n"), f) for f in product), reverse=True)
    print(f"largest files (lines, non-test sources, {len(product)} files):")
    for lines, f in sizes[:10]:
        print(f"  {lines:6d}  {f}")
    funcs = []
    for f in product:
        if f.endswith(".cpp"):
            for name, first, count in functions(read(root, f)):
                funcs.append((count, f"{f}:{first}", name))
    funcs.sort(key=lambda x: (-x[0], x[1]))
    print(f"longest functions (lines, of {len(funcs)} in the .cpp files; over 50 lines: "
          f"{sum(1 for x in funcs if x[0] > 50)}):")
    for count, where, name in funcs[:10]:
        print(f"  {count:6d}  {name}  {where}")

    for fault in faults:
        print("FAULT " + fault, file=sys.stderr)
    if faults:
        print(f"layer_check: {len(faults)} faults", file=sys.stderr)
    return 1 if faults else 0


def check_programs(programs):
    faults = 0
    for p in programs:
        name = os.path.basename(p)
        try:
            out = subprocess.run(["ldd", p], capture_output=True, text=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError) as e:
            print(f"FAULT {name}: ldd failed: {e}", file=sys.stderr)
            faults += 1
            continue
        widgets = "libQt6Widgets" in out
        qt = sorted(set(re.findall(r"libQt6(\w+)\.so", out)))
        print(f"  {name}: Qt {', '.join(qt) if qt else 'none'}")
        if widgets and name not in WIDGETS_ALLOWED:
            print(f"FAULT {name} loads Qt Widgets", file=sys.stderr)
            faults += 1
        elif not widgets and name in WIDGETS_ALLOWED:
            print(f"  {name} is free of Qt Widgets now: take it off WIDGETS_ALLOWED")
    return 1 if faults else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--qt-include", action="append", default=[], help="a Qt include folder (holding QtCore/)")
    ap.add_argument("--ldd", nargs="+", metavar="PROGRAM", help="core test programs to check with ldd")
    args = ap.parse_args()
    if args.ldd:
        print("core test programs and the Qt libraries they load:")
        return check_programs(args.ldd)
    return check_sources(os.path.abspath(args.root), args.qt_include)


if __name__ == "__main__":
    sys.exit(main())
