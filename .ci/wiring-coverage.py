#!/usr/bin/python3
"""Lists the lines of the program's wiring (app/shell/*Wiring.cpp and the service implementations)
that no test of a coverage build ran, grouped by the hook or function they belong to.

Usage: wiring-coverage.py <coverage build folder>
The build is configured with --coverage (see wiring-coverage.sh) and its shell_tests have run;
the .gcda files they left are read with gcov.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIRING = re.compile(r".*(Wiring|Services|ShellDialogs)\.cpp$")
# The start of a hook or function: "name = [...](" or "Type Class::Name(" at the start of a line.
# A hook is filled by a statement of an install function (four spaces in); a function or method
# starts at the left margin or four spaces in (in a class).
HOOK = re.compile(r"^    ([\w\.\->\(\)]+)\s*=\s*(\[|[\w:]+;)")
FUNC = re.compile(r"^(?:    )?[A-Za-z][\w:<>\*&, ]*\b([\w:~]+)\s*\([^;]*$")


def main():
    build = os.path.abspath(sys.argv[1])
    objdir = os.path.join(build, "app/shell/CMakeFiles/orva_shell.dir")
    # gcov finds the sources by the paths the compiler saw, relative to the build folder, and writes
    # its reports to the folder it runs in: it runs in the build folder, and they are moved away.
    out = tempfile.mkdtemp(prefix="wiringcov.")
    for name in sorted(os.listdir(objdir)):
        if name.endswith(".gcda") and WIRING.match(name[:-5]):
            subprocess.run(["gcov", "-p", "-o", objdir, os.path.join(objdir, name)], cwd=build,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for report in os.listdir(build):
                if report.endswith(".gcov"):
                    os.replace(os.path.join(build, report), os.path.join(out, report))
    total_missed = 0
    for name in sorted(os.listdir(out)):
        if not (name.endswith(".cpp.gcov") and "#app#shell#" in name):
            continue
        source = name.split("#")[-1][:-5]
        groups = {}
        owner = "(file scope)"
        with open(os.path.join(out, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.split(":", 2)
                if len(parts) < 3:
                    continue
                count, number, text = parts[0].strip(), parts[1].strip(), parts[2].rstrip("\n")
                m = HOOK.match(text) or FUNC.match(text)
                if m and not text.strip().startswith(("if", "for", "while", "return", "//")):
                    owner = f"{m.group(1)} (line {number})"
                if count == "#####":
                    groups.setdefault(owner, []).append(int(number))
        if groups:
            print(f"app/shell/{source}:")
            for owner, lines in groups.items():
                total_missed += len(lines)
                print(f"  {owner}: {len(lines)} line(s) never run: {lines[0]}..{lines[-1]}")
    print(f"{total_missed} wiring line(s) no test ran")


if __name__ == "__main__":
    main()
