#!/usr/bin/python3
"""Checks that every compile of a build tree is well-formed C++ for that tree's compiler, without
generating code: each command of the tree's compile_commands.json runs once more with
-fsyntax-only (no object file, no debug information), all of them side by side.

test.sh runs it over a tree configured with GCC, so that the sources stay valid for GCC as well as
for clang, which builds and tests them: the two disagree on some access and template rules (a
record's deallocation function reached through a derived class, for one), and the tree must build
with either. Code generation and linking are left out, which keeps the pass to a few minutes.

Usage: syntax-check.py <build folder> [jobs]
Prints each failing compile's diagnostics and exits 1 when any compile fails.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import time


def syntax_only(entry):
    """The entry's command without its output file and debug information, checking syntax only."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a in ("-g", "-g1", "-g2", "-g3") or a.startswith("-fsanitize"):
            continue
        out.append(a)
    # Warnings are the clang builds' business; this pass asks only whether the compiler takes the code.
    out[1:1] = ["-fsyntax-only", "-w"]
    return out


def run(entry):
    result = subprocess.run(syntax_only(entry), cwd=entry["directory"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, errors="replace")
    return entry["file"], result.returncode, result.stdout


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else (len(os.sched_getaffinity(0)) or 1)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    # The longest compiles (the unity batches, the biggest files) first, so that the last ones to
    # end are short.
    entries.sort(key=lambda e: -os.path.getsize(e["file"]) if os.path.exists(e["file"]) else 0)
    start = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, code, text in pool.map(run, entries):
            if code != 0:
                failed.append(name)
                sys.stdout.write(text)
    print(f"syntax check: {len(entries)} compiles, {len(failed)} failed, {time.monotonic() - start:.0f} s "
          f"with {jobs} jobs")
    for name in failed:
        print(f"  failed: {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
