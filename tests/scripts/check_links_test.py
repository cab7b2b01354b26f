#!/usr/bin/env python3
"""The link of the folders' libraries on small projects built as the program is
(tx_library of cmake/Helpers.cmake, no link group), and scripts/check-links on them.

    check_links_test.py CXX_COMPILER   (the compiler of the build)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "check-links")
HELPERS = os.path.join(ROOT, "cmake", "Helpers.cmake")
CXX = sys.argv.pop(1) if len(sys.argv) > 1 else "c++"


def write(root, folders, programs):
    """Lays out a small project under root: folders {folder: (deps, {file name: source})} as
    tx_library folders, programs {name: (main source, libraries it links)}."""
    src = os.path.join(root, "src")
    subdirs = []
    for folder, (deps, files) in folders.items():
        os.makedirs(os.path.join(src, folder))
        subdirs.append(f"src/{folder}")
        name = folder.replace("/", "_")
        with open(os.path.join(src, folder, "CMakeLists.txt"), "w") as f:
            f.write(f"tx_library({name} DEPS {' '.join(deps)})\n" if deps else f"tx_library({name})\n")
        for file, text in files.items():
            with open(os.path.join(src, folder, file), "w") as f:
                f.write(text)
    cmake = ("cmake_minimum_required(VERSION 3.25)\nproject(tiny CXX)\n"
             f"include({HELPERS})\n" + "".join(f"add_subdirectory({d})\n" for d in subdirs))
    for name, (main, top) in programs.items():
        with open(os.path.join(root, f"{name}.cpp"), "w") as f:
            f.write(main)
        cmake += f"add_executable({name} {name}.cpp)\ntarget_link_libraries({name} PRIVATE {' '.join(top)})\n"
    cmake += "tx_write_link_order(${CMAKE_BINARY_DIR}/link_order.txt)\n"
    with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
        f.write(cmake)


def configure(root):
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    return subprocess.run(["cmake", "-S", root, "-B", os.path.join(root, "build"), f"-DCMAKE_CXX_COMPILER={CXX}",
                           *generator], capture_output=True, text=True)


def build(folders, programs):
    """Builds the libraries of write() and each program; returns ({program: (linked, output)},
    check exit status, check output)."""
    with tempfile.TemporaryDirectory() as root:
        write(root, folders, programs)
        out = os.path.join(root, "build")
        conf = configure(root)
        if conf.returncode != 0:
            raise RuntimeError(conf.stdout + conf.stderr)
        # The libraries alone, then each program: the check reads the libraries either way.
        libs = [folder.replace("/", "_") for folder in folders]
        made = subprocess.run(["cmake", "--build", out, "--target", *libs], capture_output=True, text=True)
        if made.returncode != 0:
            raise RuntimeError(made.stdout + made.stderr)
        linked = {}
        for name in programs:
            p = subprocess.run(["cmake", "--build", out, "--target", name], capture_output=True, text=True)
            linked[name] = (p.returncode == 0, p.stdout + p.stderr)
        check = subprocess.run([sys.executable, SCRIPT, os.path.join(out, "link_order.txt")],
                               capture_output=True, text=True)
        return linked, check.returncode, check.stdout


def configured(folders):
    """(exit status, output) of the configuration of write()'s project, with no program."""
    with tempfile.TemporaryDirectory() as root:
        write(root, folders, {})
        conf = configure(root)
        return conf.returncode, " ".join((conf.stdout + conf.stderr).split())


TEXT = ("platform/text", ([], {"strings.cpp": "int TextLength() { return 1; }\n"}))


class CheckLinks(unittest.TestCase):
    def test_calls_down_link_and_pass(self):
        linked, status, report = build(
            dict([TEXT,
                  ("core", (["platform_text"], {"utils.cpp": "int TextLength();\nint CoreRound() { return TextLength(); }\n"})),
                  ("pfr", (["core"], {"Szvm.cpp": "int CoreRound();\nint WriteSzvm() { return CoreRound(); }\n"}))]),
            {"prog": ("int WriteSzvm();\nint main() { return WriteSzvm() - 1; }\n", ["pfr"])})
        self.assertTrue(linked["prog"][0], linked["prog"][1])
        self.assertEqual(status, 0, report)
        self.assertIn("every library calls only down", report)

    def test_a_call_up(self):
        # core calls pfr by a plain declaration.
        linked, status, report = build(
            dict([TEXT,
                  ("core", (["platform_text"], {"utils.cpp": "int WriteSzvm();\nint CoreRound() { return WriteSzvm(); }\n"})),
                  ("pfr", (["core"], {"Szvm.cpp": "int WriteSzvm() { return 2; }\n",
                                      "Stag.cpp": "int CoreRound();\nint WriteStag() { return CoreRound(); }\n"}))]),
            {
                # pfr's object is wanted by no one above: the linker has passed pfr when core asks.
                "up": ("int WriteStag();\nint main() { return WriteStag() - 2; }\n", ["pfr"]),
                # the program itself wants it, so the linker has it: only the check names the call.
                "through": ("int WriteStag();\nint WriteSzvm();\nint main() { return WriteSzvm() + WriteStag() - 4; }\n",
                            ["pfr"]),
            })
        ok, out = linked["up"]
        self.assertFalse(ok, "an upward call linked")
        self.assertIn("undefined reference", out)
        self.assertIn("WriteSzvm", out)
        self.assertTrue(linked["through"][0], linked["through"][1])
        self.assertEqual(status, 1, report)
        self.assertIn("core uses WriteSzvm() of pfr: pfr stands above core", report)

    def test_a_library_used_without_being_declared_is_named(self):
        linked, status, report = build(
            dict([TEXT,
                  ("core", (["platform_text"], {"utils.cpp": "int CoreRound() { return 1; }\n"})),
                  ("records", (["core"], {"Card.cpp": "int CardCount() { return 3; }\n"})),
                  ("pfr", (["core"], {"Szvm.cpp": "int CardCount();\nint WriteSzvm() { return CardCount(); }\n"}))]),
            {"prog": ("int WriteSzvm();\nint main() { return WriteSzvm() - 3; }\n", ["pfr", "records"])})
        self.assertTrue(linked["prog"][0], linked["prog"][1])
        self.assertEqual(status, 1, report)
        self.assertIn("pfr uses CardCount() of records: records is not among its dependencies", report)

    def test_a_dependency_declared_up_or_beside_is_refused_at_configuration(self):
        # The order is src/layers.txt of the project: core < records < pfr < app.
        core = ("core", (["platform_text"], {"utils.cpp": "int CoreRound() { return 1; }\n"}))
        cases = [
            # name, folders beside platform/text and core, what the configuration says (None: it passes)
            ("downward", [("pfr", (["core"], {"Szvm.cpp": "int WriteSzvm() { return 2; }\n"}))], None),
            # core "needs" pfr's WriteSzvm and declares it, as one would after an undefined reference.
            ("core declares pfr",
             [("pfr", (["core"], {"Szvm.cpp": "int WriteSzvm() { return 2; }\n"})),
              ("core", (["pfr", "platform_text"], {"utils.cpp": "int WriteSzvm();\nint CoreRound() { return WriteSzvm(); }\n"}))],
             "src/core/CMakeLists.txt: core declares pfr among its DEPS, but src/pfr stands above src/core"),
            # Declared before the upper library is added (app comes first in src/CMakeLists.txt).
            ("a library added later",
             [("app", (["core"], {"Forms.cpp": "int Forms() { return 3; }\n"})),
              ("records", (["app", "core"], {"Card.cpp": "int Card() { return 4; }\n"}))],
             "src/records/CMakeLists.txt: records declares app among its DEPS, but src/app stands above src/records"),
            ("a folder with no place in the order",
             [("extras", (["core"], {"x.cpp": "int X() { return 5; }\n"}))],
             "the folder of extras, src/extras, has no place in src/layers.txt"),
        ]
        for name, folders, said in cases:
            with self.subTest(name):
                tree = dict([TEXT, core])
                tree.update(dict(folders))
                status, output = configured(tree)
                if said is None:
                    self.assertEqual(status, 0, output)
                else:
                    self.assertNotEqual(status, 0, output)
                    self.assertIn(said, output)
                    self.assertIn("break the order of src/layers.txt", output)


if __name__ == "__main__":
    unittest.main()
