#!/usr/bin/env python3
"""scripts/check-includes on small source trees: what it must refuse and what it must let pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes")


def run(tree):
    """Writes {path: [included paths]} under a fresh src/ and runs the check on it."""
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        os.makedirs(src)
        for path, includes in tree.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write("#pragma once\n" if path.endswith(".h") else "")
                f.writelines(f'#include {i}\n' if i.startswith("<") else f'#include "{i}"\n' for i in includes)
                f.write("#include <vector>\n")
        p = subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True)
        return p.returncode, p.stdout


class CheckIncludes(unittest.TestCase):
    def test_trees(self):
        base = {"platform/text/strings.h": [], "core/utils.h": ["platform/text/strings.h"]}
        cases = [
            # name, files beside the base, exit status, a fault the output names (None: none)
            ("downward includes pass", {"records/Card.cpp": ["core/utils.h", "records/Card.h"],
                                        "records/Card.h": ["core/utils.h"]}, 0, None),
            ("a subsystem including one above it", {"records/Merge.cpp": ["tax/FormNal.h"],
                                                    "tax/FormNal.h": ["records/Card.h"],
                                                    "records/Card.h": []},
             1, "records/Merge.cpp:1: includes tax/FormNal.h: tax stands above records"),
            ("the platform including the core", {"platform/dbf/table.cpp": ["core/utils.h"]},
             1, "core stands above platform/dbf"),
            ("a subsystem including a Qt backend", {"pfr/Szvm.cpp": ["platform/vcl/qt/qt_backend.h"],
                                                    "platform/vcl/qt/qt_backend.h": []},
             1, "platform/vcl/qt stands above pfr"),
            ("two files including each other through a header",
             {"platform/dbf/expr.h": [], "platform/dbf/expr.cpp": ["platform/dbf/store.h"],
              "platform/dbf/store.h": ["platform/dbf/expr.h"]},
             1, "platform/dbf/expr.cpp:1: includes platform/dbf/store.h, which includes platform/dbf/expr.h"),
            ("a circle through a third header",
             {"tax/FormNal.h": [], "tax/FormNal.cpp": ["tax/Totals.h"], "tax/Totals.h": ["tax/Rules.h"],
              "tax/Rules.h": ["tax/FormNal.h"]},
             1, "a file circle in tax"),
            ("the engine's public header and its parts",
             {"platform/dbf/table.h": [], "platform/dbf/table.cpp": ["platform/dbf/expr.h"],
              "platform/dbf/expr.h": ["platform/dbf/table.h"]}, 0, None),
            ("an include in <> of a folder above", {"core/tables.cpp": ["<app/Forms.h>"], "app/Forms.h": []},
             1, "core/tables.cpp:1: includes app/Forms.h: app stands above core"),
            ("an include in <> of no file of src/", {"core/tables.cpp": ["<core/tables.h>"]},
             1, "includes core/tables.h, which is no file of src/"),
            ("includes in <> downward and of the system", {"records/Card.cpp": ["<core/utils.h>", "<QtCore/QString>"]},
             0, None),
            ("a folder the order does not name", {"newpart/Thing.cpp": ["core/utils.h"]},
             1, "newpart has no place in the order"),
            ("an include of no file", {"core/tables.cpp": ["core/tables.h"]},
             1, "includes core/tables.h, which is no file of src/"),
        ]
        for name, extra, status, text in cases:
            with self.subTest(name):
                code, out = run({**base, **extra})
                self.assertEqual(code, status, out)
                if text is None:
                    self.assertIn("the order holds", out)
                else:
                    self.assertIn(text, out)

    def test_an_empty_tree_is_no_pass(self):
        code, _ = run({})
        self.assertEqual(code, 2)


if __name__ == "__main__":
    unittest.main()
