#!/usr/bin/python3
"""Fails when a hook or service implementation of the program's wiring drops a parameter.

The program fills its components' hooks and service interfaces with lambdas and overriding
methods (app/shell and app/services, and every component of app/ that implements an interface of
another or hands a lambda to it). A parameter such a function leaves unnamed, names but never
reads, silences with a cast to void or marks [[maybe_unused]] is something its caller handed over
and the program drops. That is allowed only where a comment on the parameter (inside or right
after it on its line, or on the line of the cast) says why nothing is needed from it.

Usage: check-hook-parameters.py <build folder with compile_commands.json> [source files...]
Without files it checks every .cpp directly inside each folder of app/ (not their tests or
tools). Prints one line per
finding and exits 1 when there is any.
"""
import atexit
import json
import os
import re
import shlex
import shutil
import sys
import tempfile

import clang.cindex as ci

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Every component folder of the program.
FOLDERS = sorted(os.path.join("app", name) for name in os.listdir(os.path.join(ROOT, "app"))
                 if os.path.isdir(os.path.join(ROOT, "app", name)))

# Debian's libclang for the clang the test script installs.
for candidate in ("/usr/lib/llvm-14/lib/libclang.so.1", "/usr/lib/llvm-14/lib/libclang-14.so.1"):
    if os.path.exists(candidate):
        ci.Config.set_library_file(candidate)
        break


def default_sources():
    files = []
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if name.endswith(".cpp"):
                files.append(os.path.join(ROOT, folder, name))
    return files


_pch_copies = {}
_scratch = tempfile.mkdtemp(prefix="hookcheck.")
atexit.register(shutil.rmtree, _scratch, True)


def pch_copy(path, args):
    """A clang precompiled header made from the build's header text, once for each header."""
    if path not in _pch_copies:
        base = os.path.join(_scratch, f"pch{len(_pch_copies)}")
        shutil.copyfile(path, base + ".hxx")
        tu = ci.Index.create().parse(base + ".hxx", args=["-x", "c++-header"] + args + ["-Wno-everything"])
        tu.save(base + ".pch")
        _pch_copies[path] = base + ".pch"
    return _pch_copies[path]


_entries = {}


def entry_for(database, path):
    """The build's command for the file: its own, or in a unity build the command of the batch
    that includes it."""
    if not _entries:
        for entry in database:
            name = os.path.join(entry["directory"], entry["file"])
            _entries[os.path.realpath(name)] = entry
            if "/Unity/unity_" in name:
                with open(name, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = re.match(r'\s*#include\s+"(.*)"', line)
                        if m:
                            _entries.setdefault(os.path.realpath(m.group(1)), entry)
    return _entries.get(os.path.realpath(path))


def compile_args(database, path):
    entry = entry_for(database, path)
    if entry is None:
        return None, None
    args = entry.get("arguments") or shlex.split(entry["command"])
    keep, pch = [], None
    it = iter(args[1:])
    for a in it:
        if a == "-Xclang":
            # clang's precompiled header: -Xclang -include-pch -Xclang <pch> and
            # -Xclang -include -Xclang <header>; clang reads its own copy made from the header.
            b = next(it, "")
            if b in ("-include-pch", "-include"):
                next(it, None)
                header = next(it, "")
                if b == "-include" and header.endswith("cmake_pch.hxx"):
                    pch = header
                continue
            keep += [a, b]
            continue
        if a == "-include":
            header = next(it, "")
            # The build's precompiled header was made by another compiler run; clang reads its
            # text copy.
            if header.endswith("cmake_pch.hxx"):
                pch = header
            else:
                keep += ["-include", header]
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            next(it, None)
            continue
        if a == entry["file"] or a.endswith((".cpp", ".cxx")) or a.startswith("-fsanitize"):
            continue
        if a.startswith(("-W", "-fdiagnostics", "-MD", "-MMD")):
            continue
        keep.append(a)
    if pch:
        cwd = os.getcwd()
        os.chdir(entry["directory"])
        try:
            keep = ["-include-pch", pch_copy(pch, keep)] + keep
        finally:
            os.chdir(cwd)
    return keep, entry["directory"]


class Source:
    def __init__(self, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            self.lines = f.read().split("\n")

    def line(self, n):
        return self.lines[n - 1] if 0 < n <= len(self.lines) else ""

    def text(self, extent):
        s, e = extent.start, extent.end
        if s.line == e.line:
            return self.line(s.line)[s.column - 1:e.column - 1]
        parts = [self.line(s.line)[s.column - 1:]]
        parts += [self.line(n) for n in range(s.line + 1, e.line)]
        parts.append(self.line(e.line)[:e.column - 1])
        return "\n".join(parts)


COMMENT = re.compile(r"/\*.*?\S.*?\*/|//\s*\S", re.S)


def parameter_commented(src, parm, next_parm_start):
    """A comment inside the parameter, or right after it: a block comment before the comma or the
    closing parenthesis, or a line comment after its comma when the next parameter is on another
    line."""
    if COMMENT.search(src.text(parm.extent)):
        return True
    line = src.line(parm.extent.end.line)
    rest = line[parm.extent.end.column - 1:]
    if next_parm_start is not None and next_parm_start.line == parm.extent.end.line:
        rest = line[parm.extent.end.column - 1:next_parm_start.column - 1]
    i = 0
    while i < len(rest):
        if rest.startswith("/*", i):
            close = rest.find("*/", i + 2)
            if close > i + 2 and rest[i + 2:close].strip():
                return True
            i = close + 2 if close >= 0 else len(rest)
        elif rest[i] == ",":
            return bool(re.match(r"\s*//\s*\S", rest[i + 1:])) or bool(re.match(r"\s*/\*.*?\S.*?\*/", rest[i + 1:]))
        elif rest[i] in ")=":
            return False
        else:
            i += 1
    return False


def line_commented(src, n):
    return bool(COMMENT.search(src.line(n))) or src.line(n - 1).strip().startswith("//")


def is_override(cursor):
    if cursor.kind not in (ci.CursorKind.CXX_METHOD, ci.CursorKind.DESTRUCTOR):
        return False
    return any(c.kind == ci.CursorKind.CXX_OVERRIDE_ATTR for c in cursor.get_children())


def lambda_call_params(lam):
    return [c for c in lam.get_children() if c.kind == ci.CursorKind.PARM_DECL]


def body_of(cursor):
    for c in cursor.get_children():
        if c.kind == ci.CursorKind.COMPOUND_STMT:
            return c
    return None


def references(body):
    """Parameters read in the body, and the (void) casts that only silence one."""
    used, silenced = set(), []
    if body is None:
        return used, silenced
    for c in body.walk_preorder():
        if c.kind == ci.CursorKind.DECL_REF_EXPR and c.referenced is not None:
            used.add(c.referenced.hash)
        if c.kind == ci.CursorKind.CSTYLE_CAST_EXPR and c.type.kind == ci.TypeKind.VOID:
            kids = [k for k in c.walk_preorder() if k.kind == ci.CursorKind.DECL_REF_EXPR]
            if len(kids) == 1 and kids[0].referenced is not None:
                silenced.append((kids[0].referenced.hash, c.extent.start.line, kids[0].spelling))
    return used, silenced


def declared_noreturn(decl):
    """The function is declared [[noreturn]] (on its declaration's line or the line before)."""
    if decl is None or decl.location.file is None:
        return False
    if any(t.spelling == "noreturn" for t in decl.get_tokens()):
        return True
    with open(decl.location.file.name, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    n = decl.extent.start.line
    return any("noreturn" in lines[i - 1] for i in (n - 1, n) if 0 < i <= len(lines))


def refuses_call(body):
    """A body that only fails loudly (a throw, or one call of a [[noreturn]] function): the
    stand-in of a service the program has not installed yet. It drops nothing, it refuses."""
    if body is None:
        return False
    statements = list(body.get_children())
    if len(statements) != 1:
        return False
    statement = statements[0]
    if statement.kind == ci.CursorKind.CXX_THROW_EXPR:
        return True
    calls = [c for c in statement.walk_preorder() if c.kind == ci.CursorKind.CALL_EXPR]
    return bool(calls) and declared_noreturn(calls[0].referenced)


def check_function(src, path, cursor, params, body, what, findings):
    if refuses_call(body):
        return
    used, silenced = references(body)
    silenced_lines = {}
    for h, line, _ in silenced:
        silenced_lines.setdefault(h, []).append(line)
    # A read that is only the (void) cast does not count as a use.
    real_uses = {}
    if body is not None:
        for c in body.walk_preorder():
            if c.kind == ci.CursorKind.DECL_REF_EXPR and c.referenced is not None:
                real_uses[c.referenced.hash] = real_uses.get(c.referenced.hash, 0) + 1
    for i, p in enumerate(params):
        nxt = params[i + 1].extent.start if i + 1 < len(params) else None
        where = f"{os.path.relpath(path, ROOT)}:{p.extent.start.line}"
        attrs = src.text(p.extent)
        commented = parameter_commented(src, p, nxt)
        if not p.spelling:
            if not commented:
                findings.append(f"{where}: {what} leaves parameter {i + 1} ({p.type.spelling}) unnamed, "
                                "with no comment saying why it is not needed")
            continue
        if "maybe_unused" in attrs and not commented:
            findings.append(f"{where}: {what} marks parameter '{p.spelling}' [[maybe_unused]] "
                            "with no comment saying why it is not needed")
            continue
        casts = silenced_lines.get(p.hash, [])
        uses = real_uses.get(p.hash, 0) - len(casts)
        if casts and uses <= 0 and not commented and not all(line_commented(src, n) for n in casts):
            findings.append(f"{where}: {what} silences parameter '{p.spelling}' with (void) "
                            "and no comment saying why it is not needed")
        elif body is not None and uses <= 0 and not casts and not commented:
            findings.append(f"{where}: {what} never reads parameter '{p.spelling}'")


def check_file(index, database, path, findings):
    args, directory = compile_args(database, path)
    if args is None:
        findings.append(f"{os.path.relpath(path, ROOT)}: not in the compilation database")
        return
    cwd = os.getcwd()
    os.chdir(directory)
    try:
        tu = index.parse(path, args=args + ["-Wno-everything"])
    finally:
        os.chdir(cwd)
    errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if errors:
        findings.append(f"{os.path.relpath(path, ROOT)}: could not be parsed: {errors[0]}")
        return
    src = Source(path)
    real = os.path.realpath(path)
    def in_file(c):
        return c.location.file is not None and os.path.realpath(c.location.file.name) == real

    def walk(c):
        yield c
        for k in c.get_children():
            # Namespaces and classes of this file may be reopened from headers: only this
            # file's declarations are the program's wiring here.
            if in_file(k):
                yield from walk(k)

    for top in tu.cursor.get_children():
        if not in_file(top):
            continue
        for c in walk(top):
            if c.kind == ci.CursorKind.LAMBDA_EXPR:
                check_function(src, path, c, lambda_call_params(c), body_of(c), "a lambda", findings)
            elif is_override(c) and c.is_definition():
                params = [k for k in c.get_children() if k.kind == ci.CursorKind.PARM_DECL]
                check_function(src, path, c, params, body_of(c), f"'{c.spelling}' (override)", findings)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    with open(os.path.join(sys.argv[1], "compile_commands.json")) as f:
        database = json.load(f)
    files = [os.path.abspath(p) for p in sys.argv[2:]] or default_sources()
    index = ci.Index.create()
    findings = []
    for path in files:
        check_file(index, database, path, findings)
    for line in findings:
        print(line)
    if findings:
        print(f"{len(findings)} parameter(s) dropped by the program's hooks and services")
        return 1
    print(f"hook parameters: {len(files)} files, nothing dropped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
