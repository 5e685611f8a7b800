#!/usr/bin/env python3
"""Fails when an #include in src/ crosses the allowed directions between libraries.

Every file under src/ belongs to one part (the table PARTS, first match wins); a part may include
its own files and those of the parts ALLOWED lists for it. A feature is a folder
src/features/<name> with model/ (no widgets) and view/: a feature's view may use its own model,
any feature's model, the kit and everything below; never another feature's view. A feature's
model may include another feature's model only where src/CMakeLists.txt links the two.
docs/architecture.md shows the same table.

Every include form the compiler would resolve to a project file is read: "quoted" paths relative to
the including file or to src/, and <angle> paths relative to src/.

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
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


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
    faults = []
    for dirpath, _, files in os.walk(src_root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src_root)
            if rel == "app/main.cpp":
                continue
            src = part_of(rel)
            if src is None:
                faults.append(f"{rel}: in no library of the table")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = resolve(src_root, dirpath, m.group(1), m.group(2))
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
