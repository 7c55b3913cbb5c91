#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy with the checks of .clang-tidy over the program's sources
(not the tests, benches or fuzz targets) of a build folder, two files at a
time, and fails on any finding.

A file's result is kept under BUILD_DIR/tidy-cache, named by a hash of
clang-tidy's version, .clang-tidy, the file's compile command and the
contents of the file and of every header the build saw it include (ninja's
own record), so a second run looks only at what changed.

    scripts/check-tidy.py [BUILD_DIR] [-j JOBS] [FILE...]   (after building BUILD_DIR)

With FILEs, only those of the program's sources.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The program's own code; the tests hold fixtures that would need checks
# turned off for them alone.
FOLDERS = {"about", "app", "cli", "config", "details", "export", "files", "ipod", "library", "platform", "prefs",
           "resources", "tags", "update", "widgets"}
TIDY = "clang-tidy-14"


def header_deps(build):
    """Maps each object file to the headers it included, from ninja's log."""
    text = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    deps, current = {}, None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif line.strip() and current:
            deps[current].append(line.strip())
    return deps


def main():
    parser = argparse.ArgumentParser(description="clang-tidy over the program's sources")
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("-j", type=int, default=2)
    parser.add_argument("files", nargs="*")
    args = parser.parse_intermixed_args()
    build = os.path.abspath(args.build)
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"check-tidy: no {database}; configure and build {args.build} first")
    entries = [e for e in json.load(open(database))
               if os.path.relpath(e["file"], TOP).split(os.sep)[0] in FOLDERS]
    if args.files:
        wanted = {os.path.abspath(f) for f in args.files}
        entries = [e for e in entries if e["file"] in wanted]
    deps = header_deps(build)
    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True, check=True).stdout
    with open(os.path.join(TOP, ".clang-tidy"), "rb") as f:
        config = f.read()
    cache = os.path.join(build, "tidy-cache")
    os.makedirs(cache, exist_ok=True)

    contents = {}

    def digest(path):
        if path not in contents:
            try:
                with open(os.path.join(build, path), "rb") as f:
                    contents[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                contents[path] = "missing"
        return contents[path]

    def key(entry):
        h = hashlib.sha256(version.encode() + config)
        h.update(entry.get("command", " ".join(entry.get("arguments", []))).encode())
        included = deps.get(entry.get("output", ""), [])
        for path in [entry["file"]] + sorted(included):
            h.update(path.encode() + digest(path).encode())
        return h.hexdigest()

    def check(entry):
        done = os.path.join(cache, key(entry))
        if os.path.exists(done):
            return entry["file"], True, ""
        # The compiler's own warnings are the build's business
        # (SONGHAUL_WERROR); -w leaves clang-tidy's checks alone.
        run = subprocess.run([TIDY, "-p", build, "--quiet", "--extra-arg=-w", entry["file"]],
                             capture_output=True, text=True)
        ok = run.returncode == 0 and "warning:" not in run.stdout
        if ok:
            open(done, "w").close()
        return entry["file"], ok, run.stdout + (run.stderr if not ok else "")

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        # Findings show as each file finishes, not in the database's order.
        for future in concurrent.futures.as_completed([pool.submit(check, e) for e in entries]):
            name, ok, output = future.result()
            if not ok:
                failed += 1
                print(output, end="", flush=True)
    if failed:
        sys.exit(f"check-tidy: findings in {failed} of {len(entries)} files")
    print(f"check-tidy: {len(entries)} files clean")


if __name__ == "__main__":
    main()
