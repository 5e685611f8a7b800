#!/usr/bin/env python3
"""Fails when an #include in src/ crosses the allowed directions between libraries.

Every file under src/ belongs to one part (the table PARTS, first match wins); a part may include
its own files and those of the parts ALLOWED lists for it. A feature is a folder
src/features/<name> with model/ (no widgets) and view/: a feature's view may use its own model,
any feature's model, the kit and everything below; never another feature's view. A feature's
model may include another feature's model only where src/CMakeLists.txt links the two.
docs/architecture.md shows the same table.

Every include form the compiler would resolve to a project file is read: "quoted" paths relative to
the including file or to src/, and <angle> paths relative to src/. Each file is read the way the
preprocessor sees it: lines continued with a backslash joined, comments taken out (a directive
may follow a comment on its line), `%:` taken for `#`, and an include through an object-like
macro (`#define H "x.h"` then `#include H`, in the file or in any file under src/) resolved to
the name it stands for. An include through a macro that names no header this way is reported.

  tools/check-includes.py [ROOT]     (ROOT defaults to the repository holding this script)
"""
import os
import re
import sys

# (part, path prefix under src/). Order matters: the first matching prefix wins.
PARTS = [
    ("platform_desktop", "platform/gui/"),
    ("platform_desktop", "platform/linux/desktop/"),
    ("platform", "platform/"),
    ("engine", "engine/"),
    ("storage", "storage/"),
    ("update", "update/"),
    ("insights", "insights/"),
    ("remote", "remote/"),
    ("kit", "kit/"),
    ("theme", "theme/"),
    ("zones", "zones/"),
    ("app", "app/"),
]

LOWER = {
    "platform": [],
    "platform_desktop": ["platform"],
    "engine": ["platform"],
    "storage": ["platform"],
    "update": ["platform"],
    "insights": ["engine", "platform"],
    "theme": ["engine", "platform"],
    "remote": ["engine", "platform"],
    "zones": ["theme", "engine", "platform"],
}
SERVICES = ["zones", "insights", "theme", "storage", "remote", "update", "engine", "platform"]
ALLOWED = dict(LOWER)
ALLOWED["kit"] = SERVICES + ["platform_desktop"]
ALLOWED["feature-model"] = SERVICES
ALLOWED["feature-view"] = SERVICES + ["platform_desktop", "kit", "feature-model:*"]
ALLOWED["app"] = SERVICES + ["platform_desktop", "kit", "feature-model:*", "feature-view:*"]

FEATURE = re.compile(r"^features/([a-z]+)/(model|view)/")
MODULE = re.compile(r"velnor_module\(\s*velnor_([a-z]+)_model\s+DIRS\s+src/features/([a-z]+)/model\b([^)]*)\)", re.S)
LINKED_MODEL = re.compile(r"\bvelnor_([a-z]+)_model\b")
DIRECTIVE = r"^[ \t\f\v]*(?:#|%:)[ \t\f\v]*"
INCLUDE = re.compile(DIRECTIVE + r"(?:include|include_next|import)\b[ \t\f\v]*(.*)$", re.M)
DEFINE = re.compile(DIRECTIVE + r"define[ \t\f\v]+([A-Za-z_]\w*)\b(?!\()[ \t\f\v]*(.*)$", re.M)
HEADER_NAME = re.compile(r'^(?:"([^"\n]+)"|<([^>\n]+)>)')
MACRO_NAME = re.compile(r"^([A-Za-z_]\w*)\s*$")
# What the preprocessor steps over as a whole: comments (taken out), and string and character
# literals, in which a "//", "/*" or quote starts nothing. A quote after a letter or digit is a
# digit separator (1'000), unless the letters are a character literal's prefix.
LEXEME = re.compile(
    r"""(?=[/"'RuUL])"""  # only where one can start: several times faster
    r"""(?:(?P<line>//[^\n]*)"""
    r"""|(?P<block>/\*.*?(?:\*/|\Z))"""
    r"""|\b(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)\""""
    r"""|(?:\b(?:u8|u|U|L))?"(?:[^"\\\n]|\\.)*"?"""
    r"""|(?:\b(?:u8|u|U|L)|(?<!\w))'(?:[^'\\\n]|\\.)*'?)""",
    re.S,
)


def preprocessed(text):
    """The text as the preprocessor reads its directives: continued lines joined, every comment
    made one space (a block comment keeps its line breaks, so what follows it stays on its line)."""
    text = text.replace("\r\n", "\n")
    text = re.sub(r"\\[ \t]*\n", "", text)

    def blank(m):
        if m.group("line") is not None:
            return " "
        if m.group("block") is not None:
            return " " + "\n" * m.group("block").count("\n")
        return m.group(0)

    return LEXEME.sub(blank, text)


def defines(text):
    """{macro: [replacement, ...]} of the object-like macros a preprocessed text defines."""
    out = {}
    for m in DEFINE.finditer(text):
        out.setdefault(m.group(1), []).append(m.group(2).strip())
    return out


def header_names(spelled, local, shared, depth=0):
    """[(bracket, path)] an include's operand names: itself, or what the macro it names stands
    for (the file's own definitions first, else any under src/); [] when it names no header."""
    m = HEADER_NAME.match(spelled.strip())
    if m:
        return [('"', m.group(1))] if m.group(1) is not None else [("<", m.group(2))]
    m = MACRO_NAME.match(spelled.strip())
    if not m or depth > 16:
        return []
    names = []
    for body in local.get(m.group(1)) or shared.get(m.group(1), []):
        names += header_names(body, local, shared, depth + 1)
    return names


def linked_models(src_root):
    """{feature: features whose model its model links}, read from src/CMakeLists.txt."""
    links = {}
    try:
        with open(os.path.join(src_root, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return links
    for m in MODULE.finditer(text):
        feature = m.group(2)
        links[feature] = {name for name in LINKED_MODEL.findall(m.group(3)) if name != feature}
    return links


def resolve(src_root, including_dir, bracket, target):
    """The include's path relative to src/, or None when it names no project file."""
    candidates = []
    if bracket == '"':
        candidates.append(os.path.join(including_dir, target))
    candidates.append(os.path.join(src_root, target))
    for candidate in candidates:
        if os.path.isfile(candidate):
            rel = os.path.relpath(os.path.realpath(candidate), os.path.realpath(src_root))
            return None if rel.startswith("..") else rel.replace(os.sep, "/")
    return None


def part_of(rel):
    """(kind, feature) of a path relative to src/, or None when it belongs to no part."""
    m = FEATURE.match(rel)
    if m:
        return ("feature-" + m.group(2), m.group(1))
    for name, prefix in PARTS:
        if rel.startswith(prefix):
            return (name, None)
    return None


def allowed(src, dst, links):
    if src == dst:
        return True
    kind, feature = src
    dkind, dfeature = dst
    if kind == dkind and feature == dfeature:
        return True
    for rule in ALLOWED.get(kind, []):
        if rule == dkind:
            return True
        if rule.endswith(":*") and rule[:-2] == dkind:
            return True
    if kind == "feature-view" and dkind == "feature-model":
        return True  # its own model and any other feature's
    return kind == "feature-model" and dkind == "feature-model" and dfeature in links.get(feature, ())


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src_root = os.path.join(root, "src")
    links = linked_models(src_root)
    sources = {}  # path -> preprocessed text
    for dirpath, _, files in os.walk(src_root):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    sources[path] = preprocessed(f.read())
    shared = {}
    for text in sources.values():
        for macro, bodies in defines(text).items():
            shared.setdefault(macro, []).extend(bodies)
    faults = []
    for path in sorted(sources):
        dirpath = os.path.dirname(path)
        rel = os.path.relpath(path, src_root).replace(os.sep, "/")
        if rel == "app/main.cpp":
            continue
        src = part_of(rel)
        if src is None:
            faults.append(f"{rel}: in no library of the table")
            continue
        text = sources[path]
        local = defines(text)
        for m in INCLUDE.finditer(text):
            names = header_names(m.group(1), local, shared)
            if not names:
                faults.append(f"{rel}: includes {m.group(1).strip()}, which names no header it can read")
            for bracket, spelled in names:
                target = resolve(src_root, dirpath, bracket, spelled)
                if target is None:
                    continue  # a system or generated header
                dst = part_of(target)
                if dst is None or not allowed(src, dst, links):
                    where = dst[0] + (f" ({dst[1]})" if dst and dst[1] else "") if dst else "no library"
                    faults.append(f"{rel}: includes {target}, of {where}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) cross the allowed directions", file=sys.stderr)
        return 1
    print("includes: every direction allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
