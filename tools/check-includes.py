#!/usr/bin/env python3
"""Fails when an #include in src/ crosses the allowed directions between libraries.

Every file under src/ belongs to one part (the table PARTS, first match wins); a part may include
its own files and those of the parts ALLOWED lists for it. A feature is a folder
src/features/<name> with model/ (no widgets) and view/: a feature's view may use its own model,
any feature's model, the kit and everything below; never another feature's view. docs/architecture.md
shows the same table.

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
    ("kit", "theme/components/"),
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
ALLOWED["feature-model"] = SERVICES + ["feature-model:*"]
ALLOWED["feature-view"] = SERVICES + ["platform_desktop", "kit", "feature-model:*"]
ALLOWED["app"] = SERVICES + ["platform_desktop", "kit", "feature-model:*", "feature-view:*"]

FEATURE = re.compile(r"^features/([a-z]+)/(model|view)/")


def part_of(rel):
    """(kind, feature) of a path relative to src/, or None when it belongs to no part."""
    m = FEATURE.match(rel)
    if m:
        return ("feature-" + m.group(2), m.group(1))
    for name, prefix in PARTS:
        if rel.startswith(prefix):
            return (name, None)
    return None


def allowed(src, dst):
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
    # A view uses its own feature's model.
    return kind == "feature-view" and dkind == "feature-model" and feature == dfeature


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src_root = os.path.join(root, "src")
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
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
            for m in include.finditer(text):
                target = m.group(1)
                if not os.path.exists(os.path.join(src_root, target)):
                    continue  # generated or relative to the file itself
                dst = part_of(target)
                if dst is None or not allowed(src, dst):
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
