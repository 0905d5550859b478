#!/usr/bin/python3
"""Fails when a hook or service implementation of the program's wiring drops a parameter, or when
a data member of the program is written but never read.

The program fills its components' hooks and service interfaces with lambdas and overriding
methods (app/shell and app/services, and every component of app/ that implements an interface of
another or hands a lambda to it). A parameter such a function leaves unnamed, names but never
reads, silences with a cast to void or marks [[maybe_unused]] is something its caller handed over
and the program drops. That is allowed only where a comment on the parameter (inside or right
after it on its line, or on the line of the cast) says why nothing is needed from it.

Data members: every data member declared in app/ (not in tests or tools) must be read somewhere
in the program's sources (the same .cpp files and the app/ headers they include). A member that is
only ever assigned (by its initializer, a constructor's member initializer, an assignment, an
increment, or a call of a non-const void method on a plain value such as a CRect) keeps a value
nothing looks at: a setting that does nothing, or a second copy of a state. Tests do not count as
readers. The member check runs when the script checks the whole program (no files given).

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


_realpaths = {}


def realpath(name):
    r = _realpaths.get(name)
    if r is None:
        r = _realpaths[name] = os.path.realpath(name)
    return r


APP = os.path.join(ROOT, "app") + os.sep
K = ci.CursorKind
ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
# Expressions that only carry an lvalue through: the member under them is what they are.
TRANSPARENT = {K.PAREN_EXPR}
# Places where an expression is a statement of its own, its value taken by nothing.
STATEMENTS = {K.COMPOUND_STMT, K.FOR_STMT, K.IF_STMT, K.WHILE_STMT, K.DO_STMT, K.CASE_STMT, K.DEFAULT_STMT,
              K.LABEL_STMT}


def program_file(name):
    """A source or header of the program: under app/, not a test or a tool."""
    r = realpath(name)
    return r.startswith(APP) and os.sep + "tests" + os.sep not in r and os.sep + "tools" + os.sep not in r


class Members:
    """Data members of app/ and how the program's sources use them: written, read."""

    def __init__(self):
        self.declared = {}   # USR -> "file:line: Class::member"
        self.names = {}      # USR -> member name
        self.exempt = set()  # USRs whose comment says how the member is read
        self.read_names = set()
        self.read = set()
        self.written = set()
        self.headers_done = set()
        self.sources = {}
        self.value_types = {}

    def source(self, name):
        s = self.sources.get(name)
        if s is None:
            s = self.sources[name] = Source(name)
        return s

    def scan_headers(self, tu, own):
        # Each header of app/ the first time a source includes it (the source itself is visited
        # by check_file's walk).
        fresh = set()
        for top in tu.cursor.get_children():
            f = top.location.file
            if f is None:
                continue
            r = realpath(f.name)
            if r == own or r in self.headers_done or not program_file(f.name):
                continue
            fresh.add(r)
            self.visit(top, [])
        self.headers_done |= fresh

    def visit(self, c, parents):
        self.node(c, parents)
        parents.append(c)
        for k in c.get_children():
            self.visit(k, parents)
        parents.pop()

    def node(self, c, parents):
        kind = c.kind
        if kind == K.FIELD_DECL:
            self.declare(c)
        elif kind in (K.MEMBER_REF_EXPR, K.MEMBER_REF, K.DECL_REF_EXPR):
            field = c.referenced
            if field is None and kind == K.MEMBER_REF_EXPR:
                # A member of a template's dependent type: only its name is known (libclang may
                # give it only as the expression's last token), and every member of that name
                # counts as read.
                name = c.spelling
                if not name:
                    tokens = [t.spelling for t in c.get_tokens()]
                    name = tokens[-1] if tokens and tokens[-1].isidentifier() else ""
                if name:
                    self.read_names.add(name)
            elif field is not None and field.kind == K.FIELD_DECL:
                usr = field.get_usr()
                if self.is_write(c, parents, field):
                    self.written.add(usr)
                else:
                    self.read.add(usr)

    def declare(self, field):
        f = field.location.file
        if f is None or not program_file(f.name):
            return
        usr = field.get_usr()
        if usr in self.declared:
            return
        # A reference member names another object: what is written through it is that object's.
        # An owning pointer keeps its object alive: its destructor is its reader.
        if field.type.kind in (ci.TypeKind.LVALUEREFERENCE, ci.TypeKind.RVALUEREFERENCE) or \
                field.type.get_canonical().spelling.startswith(("std::unique_ptr<", "std::shared_ptr<")):
            return
        parent = field.semantic_parent
        owner = parent.spelling if parent is not None else ""
        where = f"{os.path.relpath(realpath(f.name), ROOT)}:{field.location.line}"
        self.declared[usr] = f"{where}: {owner + '::' if owner else ''}{field.spelling}"
        self.names[usr] = field.spelling
        src = self.source(f.name)
        if self.says_how_read(src, field.location.line) or \
                (parent is not None and parent.location.file is not None and
                 realpath(parent.location.file.name) == realpath(f.name) and
                 self.says_how_read(src, parent.extent.start.line)):
            self.exempt.add(usr)
        # A default member initializer writes it.
        if any(k.kind.is_expression() for k in field.get_children()):
            self.written.add(usr)

    # A member whose comment (on its line, or in the comment block right above it or above its
    # class) says that it is read as a whole (a record compared or written as bytes) or only by
    # the tests (the hook census) is left alone.
    HOW_READ = re.compile(r"\b(read|compared|written|copied) as (a whole|bytes)\b|not (read )?by the program")

    def says_how_read(self, src, line):
        text = src.line(line)
        comment = text[text.find("//"):] if "//" in text else ""
        n = line - 1
        while n > 0 and src.line(n).strip().startswith("//"):
            comment += " " + src.line(n).strip()
            n -= 1
        return bool(self.HOW_READ.search(comment))

    def operator(self, node, lhs, rhs):
        """The operator between two operands, read from the source text."""
        f = lhs.extent.end.file
        if f is None or rhs.extent.start.file is None or f.name != rhs.extent.start.file.name:
            return None
        s, e = lhs.extent.end, rhs.extent.start
        src = self.source(f.name)
        if s.line == e.line:
            text = src.line(s.line)[s.column - 1:e.column - 1]
        else:
            text = src.line(s.line)[s.column - 1:] + " ".join(src.line(n) for n in range(s.line + 1, e.line + 1))
        return text.strip() or None

    def value_type(self, field):
        """A plain value (no destructor of its own, as CRect, CPoint2D): its void non-const methods
        only set its value."""
        t = field.type.get_canonical()
        if t.kind != ci.TypeKind.RECORD:
            return False
        decl = t.get_declaration()
        key = decl.get_usr()
        known = self.value_types.get(key)
        if known is None:
            known = not any(k.kind == K.DESTRUCTOR or (k.kind == K.CXX_METHOD and k.is_virtual_method())
                            for k in decl.get_children())
            self.value_types[key] = known
        return known

    def is_write(self, c, parents, field):
        i = len(parents) - 1
        child = c
        while i >= 0 and parents[i].kind in TRANSPARENT:
            child = parents[i]
            i -= 1
        if i < 0:
            return False
        p = parents[i]
        kind = p.kind
        if c.kind == K.MEMBER_REF:
            # A constructor's member initializer.
            return kind == K.CONSTRUCTOR
        if kind in (K.BINARY_OPERATOR, K.COMPOUND_ASSIGNMENT_OPERATOR):
            kids = list(p.get_children())
            if len(kids) != 2 or kids[0] != child:
                return False
            if kind == K.COMPOUND_ASSIGNMENT_OPERATOR:
                return True
            return self.operator(p, kids[0], kids[1]) == "="
        if kind == K.UNARY_OPERATOR:
            # An increment whose value nothing takes (a statement of its own) only writes.
            statement = i == 0 or parents[i - 1].kind in STATEMENTS
            tokens = [t.spelling for t in p.get_tokens()]
            return statement and bool(tokens) and (tokens[0] in ("++", "--") or tokens[-1] in ("++", "--"))
        if kind == K.CALL_EXPR and p.spelling.startswith("operator"):
            op = p.spelling[len("operator"):].strip()
            kids = list(p.get_children())
            return op in ASSIGNMENTS and bool(kids) and kids[0] == child
        if kind == K.MEMBER_REF_EXPR:
            target = p.referenced
            if target is None:
                return False
            if target.kind == K.FIELD_DECL:
                # A part of the member written is the member written.
                return self.is_write(p, parents[:i], target)
            if target.kind == K.CXX_METHOD and not target.is_const_method() and \
                    target.result_type.kind == ci.TypeKind.VOID and self.value_type(field):
                return True
            return False
        if kind == K.ARRAY_SUBSCRIPT_EXPR and field.type.kind == ci.TypeKind.CONSTANTARRAY:
            kids = list(p.get_children())
            if kids and kids[0] == child:
                return self.is_write(p, parents[:i], field)
        return False

    def findings(self):
        unread = [u for u in self.declared
                  if u not in self.read and u not in self.exempt and self.names[u] not in self.read_names]
        return sorted(f"{self.declared[u]} is written but never read" for u in unread if u in self.written) + \
            sorted(f"{self.declared[u]} is never used" for u in unread if u not in self.written)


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


def check_file(index, database, path, findings, members=None):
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
        f = c.location.file
        return f is not None and realpath(f.name) == real

    def visit(c, parents, own):
        if own and c.kind == ci.CursorKind.LAMBDA_EXPR:
            check_function(src, path, c, lambda_call_params(c), body_of(c), "a lambda", findings)
        elif own and is_override(c) and c.is_definition():
            params = [k for k in c.get_children() if k.kind == ci.CursorKind.PARM_DECL]
            check_function(src, path, c, params, body_of(c), f"'{c.spelling}' (override)", findings)
        if members is not None:
            members.node(c, parents)
        elif not own:
            return
        parents.append(c)
        for k in c.get_children():
            # Namespaces and classes of this file may be reopened from headers: only this
            # file's declarations are the program's wiring here. The members' uses are read in
            # all of them (implicit expressions and macro expansions may carry other places).
            visit(k, parents, own and in_file(k))
        parents.pop()

    for top in tu.cursor.get_children():
        if in_file(top):
            visit(top, [], True)
    if members is not None:
        members.scan_headers(tu, real)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    with open(os.path.join(sys.argv[1], "compile_commands.json")) as f:
        database = json.load(f)
    files = [os.path.abspath(p) for p in sys.argv[2:]] or default_sources()
    # Members are read across the whole program: only a whole run can tell one is never read.
    members = Members() if len(sys.argv) == 2 else None
    index = ci.Index.create()
    findings = []
    for path in files:
        check_file(index, database, path, findings, members)
    unread = members.findings() if members is not None else []
    for line in findings + unread:
        print(line)
    if findings:
        print(f"{len(findings)} parameter(s) dropped by the program's hooks and services")
    if unread:
        print(f"{len(unread)} data member(s) of the program never read")
    if findings or unread:
        return 1
    print(f"hook parameters: {len(files)} files, nothing dropped")
    if members is not None:
        print(f"data members: {len(members.declared)}, every one read")
    return 0


if __name__ == "__main__":
    sys.exit(main())
