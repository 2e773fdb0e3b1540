#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt for the notifier from what the linker put
into it: the link map names every archive member linked in and the symbol
that pulled it in; Debian's package database names the package each file
came from and its copyright file; pugixml's own source gives its licence.

    third_party_notices.py --map notifier.map --pugixml DIR --out FILE

The text holds no path of the build tree and no time, so the same build
gives the same bytes."""
import argparse
import os
import re
import subprocess
import sys

# Lines of the map's first section: "archive(member)" and, on the same line
# or the next, "referrer (symbol)".
MEMBER = re.compile(r"^(\S+)\((.+?)\)(?:\s+(\S+) \((.*)\))?$")
REFERRER = re.compile(r"^\s+(\S+) \((.*)\)$")
LOAD = re.compile(r"^LOAD (\S+\.(?:o|obj))$")

# What each kind of piece is for, in a word; the symbols say the rest.
ROLES = {
    "libstdc++.a": "C++ language support: operator new and delete, exception unwinding, guarded static initialisation",
    "libgcc.a": "compiler helpers: 64-bit division on a 32-bit processor, the stack probe",
    "libgcc_eh.a": "the unwinder that C++ exception support uses",
    "crtbegin.o": "the compiler's start and end markers of the constructor and frame tables",
    "crtend.o": "the compiler's start and end markers of the constructor and frame tables",
    "crt2.o": "the program's start-up code, which runs before WinMain",
    "libmingw32.a": "start-up support: command line, constructors, thread-local storage",
    "libmingwex.a": "C library functions that msvcrt.dll lacks or gets wrong",
    "libmsvcrt.a": "the calls into Windows' own C library, msvcrt.dll, and a few helpers",
    "libmoldname.a": "old C library names mapped to msvcrt.dll",
    "libpthread.a": "winpthreads, the POSIX thread layer of this toolchain's thread model",
}


def realpath(path, build):
    return os.path.realpath(path if os.path.isabs(path) else os.path.join(build, path))


def read_map(path):
    """Returns (members, loaded): members as (archive, member, referrer,
    symbol) tuples; loaded as the object files given to the link."""
    members, loaded = [], []
    lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    i = 0
    while i < len(lines) and not lines[i].startswith("Archive member included"):
        i += 1
    i += 1
    while i < len(lines) and not lines[i].startswith(("Discarded input sections", "Memory Configuration")):
        m = MEMBER.match(lines[i])
        if m:
            archive, member, referrer, symbol = m.groups()
            if referrer is None and i + 1 < len(lines):
                r = REFERRER.match(lines[i + 1])
                if r:
                    referrer, symbol = r.groups()
                    i += 1
            members.append((archive, member, referrer, symbol))
        i += 1
    for line in lines[i:]:
        m = LOAD.match(line)
        if m:
            loaded.append(m.group(1))
    return members, loaded


def debian_package(path):
    out = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return out.stdout.split(":", 1)[0].split(",")[0].strip()


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True,
                          check=True).stdout.strip()


def copyright_file(package):
    path = os.path.realpath("/usr/share/doc/%s/copyright" % package)
    if not os.path.isfile(path):
        raise SystemExit("third_party_notices: %s has no copyright file" % package)
    return path


def is_import_library(members):
    """mingw-w64's import libraries hold one stub per DLL function, named
    after the library: libkernel32s00123.o, with a head and a tail."""
    return all(re.match(r"^lib\w+?(s\d+|h|t)\.o$", member) for member in members)


def pugixml_version(source):
    text = open(os.path.join(source, "src", "pugixml.hpp"), encoding="utf-8").read()
    m = re.search(r"#\s*define PUGIXML_VERSION (\d+)", text)
    if not m:
        raise SystemExit("third_party_notices: no PUGIXML_VERSION in %s" % source)
    n = int(m.group(1))
    return "%d.%d" % (n // 1000, n % 1000 // 10)


def symbols_list(symbols, most=8):
    symbols = sorted(set(symbols))
    text = ", ".join(symbols[:most])
    if len(symbols) > most:
        text += " and %d more" % (len(symbols) - most)
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--map", required=True)
    parser.add_argument("--build", required=True, help="the folder the link ran in")
    parser.add_argument("--pugixml", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    members, loaded = read_map(args.map)
    system = lambda p: realpath(p, args.build).startswith("/usr/")  # noqa: E731

    # Each piece: a file from outside the build tree (an archive or object),
    # or the pugixml library the build made from its source.
    pieces = {}      # name -> {"path", "members", "needed_by": {who: [symbols]}}
    def piece_of(path):
        path = re.sub(r"\(.*\)$", "", path)     # an archive member: its archive
        if system(path):
            return os.path.basename(realpath(path, args.build))
        return "pugixml" if "pugixml" in os.path.basename(path) else None

    for archive, member, referrer, symbol in members:
        name = piece_of(archive)
        if name is None:
            continue
        piece = pieces.setdefault(name, {"path": realpath(archive, args.build), "members": set(), "needed_by": {}})
        piece["members"].add(member)
        who = piece_of(referrer) or "the notifier's own code"
        if who != name:
            piece["needed_by"].setdefault(who, []).append(symbol)
    for obj in loaded:
        name = piece_of(obj)
        if name is not None:
            pieces.setdefault(name, {"path": realpath(obj, args.build), "members": {name}, "needed_by": {}})

    if "pugixml" not in pieces:
        raise SystemExit("third_party_notices: the map shows no pugixml in the program")

    # Group the pieces by the Debian package each came from.
    packages = {}
    imports = []
    for name, piece in sorted(pieces.items()):
        if name == "pugixml":
            continue
        if is_import_library(piece["members"]):
            imports.append(name)
        package = debian_package(piece["path"])
        if package is None:
            raise SystemExit("third_party_notices: no Debian package owns %s" % piece["path"])
        packages.setdefault(package, []).append(name)

    out = []
    w = out.append
    w("Third-party notices for ZelmoRezuvIradNotifier.exe")
    w("")
    w("ZelmoRezuvIradNotifier.exe is one statically linked program. Besides its own")
    w("code it holds parts of the software below. For each: where it comes from,")
    w("what the program takes from it and why (the symbol that made the linker")
    w("take each piece, as the link map of this build records it), then its")
    w("licence, as its source states it.")
    w("")

    licences = []   # (heading, text)
    sections = {}   # copyright file -> the section that holds it
    n = 1
    w("%d. pugixml %s" % (n, pugixml_version(args.pugixml)))
    w("   From: pugixml's source package, compiled into the program.")
    w("   Why: the XML parser under the notifier's manifest reader.")
    w("   Needed by the notifier's own code for: %s." % symbols_list(
        sum(pieces["pugixml"]["needed_by"].values(), [])))
    w("   Licence: section %d below (LICENSE.md of its source)." % n)
    w("")
    licences.append(("%d. pugixml: LICENSE.md" % n,
                     open(os.path.join(args.pugixml, "LICENSE.md"), encoding="utf-8").read()))

    for package in sorted(packages):
        n += 1
        version = package_version(package)
        w("%d. %s %s (Debian package)" % (n, package, version))
        for name in sorted(packages[package]):
            piece = pieces[name]
            if name in imports:
                continue
            w("   %s (%d %s)" % (name, len(piece["members"]), "member" if len(piece["members"]) == 1 else "members"))
            if name in ROLES:
                w("     What it is: %s." % ROLES[name])
            for who in sorted(piece["needed_by"]):
                w("     Needed by %s for: %s." % (who, symbols_list(piece["needed_by"][who])))
            if not piece["needed_by"]:
                w("     Linked in by the compiler driver on every program.")
        dlls = sorted(name for name in packages[package] if name in imports)
        if dlls:
            w("   Import libraries, the stubs through which the program calls Windows' own")
            w("   DLLs: %s." % ", ".join(re.sub(r"^lib|\.a$", "", name) + ".dll" for name in dlls))
        path = copyright_file(package)
        if path in sections:
            w("   Licence: section %d below, the same copyright file." % sections[path])
        else:
            sections[path] = n
            w("   Licence: section %d below (Debian's copyright file of %s)." % (n, package))
            licences.append(("%d. %s: Debian's copyright file" % (n, package), open(path, encoding="utf-8").read()))
        w("")

    for heading, text in licences:
        w("=" * 78)
        w(heading)
        w("=" * 78)
        w("")
        w(text.rstrip("\n"))
        w("")

    with open(args.out, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
