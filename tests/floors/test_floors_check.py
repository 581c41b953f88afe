#!/usr/bin/env python3
"""The floors check on small trees written here: it passes a sound tree and names each offence."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floors_check.py")

FLOORS = """# lowest first
platform:
core: platform
store: core platform
ui: core platform
window: ui store core platform
"""

SCHEMA = """#include "store/Schema.h"
const char* const kSchema[] = {
    "CREATE TABLE Files (File_id INTEGER PRIMARY KEY, Path TEXT)",
    "CREATE INDEX Files_Path ON Files(Path)",
    "CREATE TABLE Titel (Title_id INTEGER PRIMARY KEY, Name TEXT)",
};
"""

SOUND = {
    "cmake/floors.txt": FLOORS,
    "platform/Db.h": "#pragma once\n",
    "core/Text.h": '#pragma once\n#include "platform/Db.h"\n',
    "store/Schema.h": "#pragma once\n",
    "store/Schema.cpp": SCHEMA,
    "store/Titles.cpp": '#include "core/Text.h"\nconst char* q = "Select Name from Titel where Title_id = ?";\n',
    "ui/Pictures.h": '#pragma once\n#include "core/Text.h"\n',
    "window/Main.cpp": ('#include "ui/Pictures.h"\n#include "store/Schema.h"\n#include <QString>\n'
                        '#include "brantag/client.h"\n'
                        '// Was: "DELETE FROM Files" here, before the store had it.\n'
                        '/* "UPDATE Files SET Path = ?" */\n'
                        'const char* a = "Select a file from the list";\n'
                        'const char* b = "Update files later";\n'
                        'const char* c = "Selected Files";\n'),
    "tests/fixture.cpp": '#include "window/Main.h"\nconst char* f = "INSERT INTO Files (Path) VALUES (?)";\n',
}


class FloorsCheck(unittest.TestCase):
    def run_check(self, files, libraries=None):
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            command = [sys.executable, CHECK, "--root", root]
            if libraries is not None:
                command += ["--libs", self.build_libraries(root, libraries)]
            done = subprocess.run(command, capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def build_libraries(self, root, libraries):
        """One static library per floor, libvellomar_<floor>.a, from one small source each."""
        compiler, archiver = shutil.which("c++"), shutil.which("ar")
        if not compiler or not archiver:
            self.fail("c++ and ar (build-essential) are needed")
        out = os.path.join(root, "build")
        os.makedirs(out)
        for floor, source in libraries.items():
            cpp = os.path.join(out, floor + ".cpp")
            with open(cpp, "w", encoding="utf-8") as f:
                f.write(source)
            subprocess.run([compiler, "-c", cpp, "-o", cpp + ".o"], check=True)
            subprocess.run([archiver, "rcs", os.path.join(out, f"libvellomar_{floor}.a"), cpp + ".o"], check=True)
        return out

    def test_sound_tree_passes(self):
        code, out = self.run_check(SOUND)
        self.assertEqual(code, 0, out)
        self.assertIn("floors hold", out)

    def test_each_offence_is_named(self):
        cases = [
            # (what, file, text, expected in the report)
            ("include upward", "core/Load.cpp", '#include "core/Text.h"\n#include "ui/Pictures.h"\n',
             "core/Load.cpp:2: includes ui/Pictures.h"),
            ("include sideways", "store/Covers.cpp", '#include "ui/Pictures.h"\n', "store/Covers.cpp:1: includes ui/Pictures.h"),
            ("include of the tests", "window/Use.cpp", '#include "tests/fixture.h"\n', "window/Use.cpp:1: includes tests/fixture.h"),
            ("select outside the store", "window/List.cpp",
             'auto q = QStringLiteral("Select Path "\n                         "from Files where File_id = ?");\n',
             "window/List.cpp:1: statement on table Files"),
            ("join outside the store", "ui/Names.cpp", 'const char* q = "SELECT 1 FROM x INNER JOIN Titel ON 1";\n',
             "ui/Names.cpp:1: statement on table Titel"),
            ("insert", "core/Put.cpp", 'const char* q = "insert or ignore into Titel (Name) values (?)";\n',
             "statement on table Titel"),
            ("update", "window/Set.cpp", 'const char* q = "UPDATE Files SET Path = ? WHERE File_id = ?";\n',
             "statement on table Files"),
            ("delete", "window/Del.cpp", 'const char* q = "delete from [Files] where File_id = ?";\n',
             "statement on table Files"),
            ("index", "window/Idx.cpp", 'const char* q = "DROP INDEX IF EXISTS Files_Path";\n',
             "statement on table Files_Path"),
            ("alter", "platform/Up.cpp", 'const char* q = R"(ALTER TABLE Titel ADD COLUMN Key TEXT)";\n',
             "statement on table Titel"),
        ]
        for what, name, text, expected in cases:
            with self.subTest(what):
                files = dict(SOUND)
                files[name] = text
                code, out = self.run_check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertIn("1 offence(s)", out)

    def test_upward_include_and_stray_select_together(self):
        files = dict(SOUND)
        files["core/Up.cpp"] = '#include "window/Main.h"\nconst char* q = "SELECT Path FROM Files";\n'
        code, out = self.run_check(files)
        self.assertEqual(code, 1, out)
        self.assertIn("core/Up.cpp:1: includes window/Main.h", out)
        self.assertIn("core/Up.cpp:2: statement on table Files", out)
        self.assertIn("2 offence(s)", out)

    def test_table_naming_a_floor_not_below_is_refused(self):
        files = dict(SOUND)
        files["cmake/floors.txt"] = "platform: core\ncore: platform\n"
        code, out = self.run_check(files)
        self.assertNotEqual(code, 0, out)
        self.assertIn("not a floor below it", out)

    def test_library_using_a_floor_above_is_named(self):
        libraries = {
            "platform": "int platformValue() { return 1; }\n",
            "core": "int platformValue();\nint coreValue() { return platformValue(); }\n",
            "store": "int coreValue();\nint storeValue() { return coreValue(); }\n",
            "ui": "int coreValue();\nint uiValue() { return coreValue(); }\n",
            "window": "int uiValue();\nint storeValue();\nint windowValue() { return uiValue() + storeValue(); }\n",
        }
        code, out = self.run_check(SOUND, libraries)
        self.assertEqual(code, 0, out)

        # The store calls into the window pieces: its header never included, only declared.
        libraries["store"] = "int uiValue();\nint storeValue() { return uiValue(); }\n"
        code, out = self.run_check(SOUND, libraries)
        self.assertEqual(code, 1, out)
        self.assertIn("libvellomar_store.a uses _Z7uiValuev of libvellomar_ui.a, which is not below store/", out)
        self.assertIn("1 offence(s)", out)

        del libraries["ui"]
        code, out = self.run_check(SOUND, libraries)
        self.assertEqual(code, 1, out)
        self.assertIn("libvellomar_ui.a: missing", out)


if __name__ == "__main__":
    unittest.main()
