#!/usr/bin/env python3
"""The include check fails on every form of a forbidden include and passes the allowed ones.

Each case builds a small src/ tree beside a src/CMakeLists.txt that links one model to another,
runs tools/check-includes.py on it and reads its exit status and report."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-includes.py")

CMAKE = """
velnor_module(velnor_storage_model DIRS src/features/storage/model LIBS ${velnor_services} Qt6::Core)
velnor_module(velnor_detail_model DIRS src/features/detail/model
              LIBS velnor_storage_model ${velnor_services} Qt6::Core)
velnor_module(velnor_tray_model DIRS src/features/tray/model LIBS ${velnor_services} Qt6::Core)
"""

TREE = [
    "platform/Clock.h",
    "engine/Stats.h",
    "theme/Palette.h",
    "kit/Card.h",
    "features/processes/view/AppIconView.h",
    "features/processes/model/ProcessRows.h",
    "features/storage/model/CacheRules.h",
    "features/detail/model/DiskRules.h",
    "features/tray/model/TrayRows.h",
    "features/tray/view/TrayPanel.h",
    "app/MainWindow.h",
]
# Headers with text: names a file may include through.
NAMED = {
    "features/tray/view/TrayNames.h": '#define APP_ICON_VIEW "features/processes/view/AppIconView.h"\n',
}


def run_check(file_rel, text):
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        for rel in TREE:
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            open(os.path.join(src, rel), "w").close()
        for rel, named in NAMED.items():
            with open(os.path.join(src, rel), "w") as f:
                f.write(named)
        with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
            f.write(CMAKE)
        path = os.path.join(src, file_rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludesTest(unittest.TestCase):
    FORBIDDEN = [
        # (including file, include line)
        ("features/tray/view/TrayPanel.cpp", '#include "features/processes/view/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", "#include <features/processes/view/AppIconView.h>"),
        ("features/tray/view/TrayPanel.cpp", '#include "../../processes/view/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", '#  include   "../../processes/view/AppIconView.h"'),
        ("features/tray/model/TrayRows.cpp", '#include "../../processes/model/ProcessRows.h"'),
        ("features/tray/model/TrayRows.cpp", "#include <features/processes/model/ProcessRows.h>"),
        ("features/storage/model/CacheRules.cpp", '#include "features/detail/model/DiskRules.h"'),
        ("features/tray/model/TrayRows.cpp", "#include <kit/Card.h>"),
        ("engine/Stats.cpp", "#include <theme/Palette.h>"),
        ("platform/Clock.cpp", '#include "../engine/Stats.h"'),
        ("theme/Palette.cpp", "#include <app/MainWindow.h>"),
        # As the preprocessor reads a file: after a comment, over continued lines, spelled with
        # a digraph, through macros, and where a string or digit separator hides no comment.
        ("features/tray/view/TrayPanel.cpp", '/* x */ #include "features/processes/view/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", '/* a\n b */ # include "features/processes/view/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", '#  \\\ninclude "../../processes/view/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", '#include \\\n"features/processes/view/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", '#include "features/processes/\\\nview/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", '%:include "features/processes/view/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", '#define H "features/processes/view/AppIconView.h"\n#include H'),
        ("features/tray/view/TrayPanel.cpp", "#define H <features/processes/view/AppIconView.h>\n#define I H\n#include I"),
        ("features/tray/view/TrayPanel.cpp", '#include "TrayNames.h"\n#include APP_ICON_VIEW'),
        ("features/tray/view/TrayPanel.cpp", 'auto s = "/*";\n#include "features/processes/view/AppIconView.h" // */'),
        ("features/tray/view/TrayPanel.cpp", 'int n = 1\'000; /*\n*/ #include "features/processes/view/AppIconView.h"'),
        # A name the check cannot follow is a fault, not a pass.
        ("features/tray/view/TrayPanel.cpp", "#include NOWHERE"),
        ("features/tray/view/TrayPanel.cpp", '#define PATH(x) #x\n#include PATH(features/processes/view/AppIconView.h)'),
    ]
    ALLOWED = [
        ("features/detail/model/DiskRules.cpp", '#include "features/storage/model/CacheRules.h"'),
        ("features/detail/model/DiskRules.cpp", "#include <features/storage/model/CacheRules.h>"),
        ("features/tray/view/TrayPanel.cpp", '#include "../model/TrayRows.h"'),
        ("features/tray/view/TrayPanel.cpp", "#include <features/processes/model/ProcessRows.h>"),
        ("features/tray/view/TrayPanel.cpp", "#include <kit/Card.h>"),
        ("engine/Stats.cpp", '#include "Stats.h"\n#include <QString>\n#include <vector>'),
        ("app/MainWindow.cpp", "#include <features/tray/view/TrayPanel.h>"),
        ("features/tray/view/TrayPanel.cpp", '// #include "features/processes/view/AppIconView.h"'),
        ("features/tray/view/TrayPanel.cpp", '/*\n#include "features/processes/view/AppIconView.h"\n*/'),
        ("features/tray/view/TrayPanel.cpp", 'auto s = "#include \\"features/processes/view/AppIconView.h\\"";'),
        ("features/tray/view/TrayPanel.cpp", "#define ROWS <features/tray/model/TrayRows.h>\n#include ROWS"),
        # The view's own header, which only names another view, includes nothing.
        ("features/tray/view/TrayPanel.cpp", '#include "TrayNames.h"'),
    ]

    def test_every_form_of_a_forbidden_include_fails(self):
        for file_rel, line in self.FORBIDDEN:
            with self.subTest(file=file_rel, line=line):
                status, report = run_check(file_rel, line + "\n")
                self.assertEqual(status, 1, report)
                self.assertIn(file_rel, report)

    def test_allowed_includes_pass(self):
        for file_rel, line in self.ALLOWED:
            with self.subTest(file=file_rel, line=line):
                status, report = run_check(file_rel, line + "\n")
                self.assertEqual(status, 0, report)


if __name__ == "__main__":
    unittest.main()
