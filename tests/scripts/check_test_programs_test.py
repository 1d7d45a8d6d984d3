#!/usr/bin/env python3
"""scripts/check_test_programs on small made-up trees: which programs run by tests it finds,
and which words it leaves alone."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = str(pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_test_programs")

RUNNER = '#include "tests/support/command_output.h"\n'
BASE = {
    "scripts/test_programs": "# program packages\nffmpeg ffmpeg\nXvfb   xvfb\n",
    "app/CMakeLists.txt": "orvix_program_executable(orvix)\n",
    "tests/support/command_output.h": "inline std::string run(const std::string& c) { popen(c.c_str(), \"r\"); }\n",
    "tests/support/decoded_sound.h": RUNNER,
}


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**BASE, **files}.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class Programs(unittest.TestCase):
    # (file, its text, the report expected for that file, or None for none)
    CASES = [
        ("tests/a.cpp", RUNNER + 'x = run("soxi " + quoted(p));\n', "tests/a.cpp:2: runs soxi,"),
        ("tests/b.cpp", RUNNER + 'run("ffmpeg -i " + p + " -f wav - 2>&1 | sox - -n stat");\n',
         "tests/b.cpp:2: runs sox,"),
        ("tests/c.cpp", RUNNER + 'EXPECT_EQ(exit_code_of("mpg123 -q -t " + quoted(song)), 0);\n',
         "tests/c.cpp:2: runs mpg123,"),
        ("tests/d.cpp", '#include "tests/support/decoded_sound.h"\n\nrun("lame --quiet " + w);\n',
         "tests/d.cpp:3: runs lame,"),
        ("tests/e.cpp", RUNNER + 'run("cd \'" + d + "\' && A=1 env -u X \'" + p + "\'");\n', "tests/e.cpp:2: runs env,"),
        ("tests/f.cpp", 'program_run p("/usr/bin/pulseaudio", {"-n"}, f, e, o);\n', "tests/f.cpp:1: runs pulseaudio,"),
        ("tests/g.cpp", 'const std::string s = "#!/bin/sh\\n"\n    "/bin/mv " + a + " " + b;\n', "tests/g.cpp:2: runs mv,"),
        ("bench/h.cpp", 'posix_spawnp(&pid, "awk", &actions, nullptr, argv, environ);\n', "bench/h.cpp:1: runs awk,"),
        ("tests/support/i.cpp", 'pid = spawn({"openbox", "--sm-disable"}, -1);\n',
         "tests/support/i.cpp:1: runs openbox,"),
        ("tests/scripts/j_test.py", 'import subprocess\nsubprocess.run(["sox", "a.wav"])\n',
         "tests/scripts/j_test.py:2: runs sox,"),
        ("tests/k/CMakeLists.txt", "add_test(NAME k COMMAND Python3::Interpreter k.py)\n",
         "tests/k/CMakeLists.txt:1: runs python3,"),
        ("tests/l.cpp", 'std::string make = "ffmpeg -i x";\nASSERT_EQ(std::system(make.c_str()), 0);\n',
         "tests/l.cpp:2: starts a shell command past orvix::test::run"),
        ("tests/m.cpp", 'FILE* p = popen(command.c_str(), "r");\n', "tests/m.cpp:1: starts a shell command"),
        # Listed programs, the project's own, and words that are no program.
        ("tests/n.cpp", RUNNER + 'run("ffmpeg -v error -metadata \'title=a|b;c\' -i " + p + " -f null - 2>&1");\n',
         None),
        ("tests/o.cpp", RUNNER + 'EXPECT_TRUE(run("Visible", "stop"));\nrun(r.value);\n', None),
        ("tests/p.cpp", 'EXPECT_TRUE(run("Visible"));\n', None),
        ("tests/q.cpp", '// std::system("sox x"); run("sox") is what it did\n/* popen("lame") */\n', None),
        ("tests/r.cpp", 'check("/usr/bin/orvix", "Exec=/usr/bin/orvix %F\\n");\n', None),
        ("tests/s.cpp", 'std::string u = "https://example.org/sox"; auto st = std::system_error(e, "x");\n', None),
        ("tests/t.cpp", RUNNER + 'run("ORVIX_DISPLAY=headless \'" + program + "\' 2>/dev/null");\n', None),
        ("tests/u.cpp", 'auto s = spawn({"Xvfb", "-displayfd", fd}, -1);\nfile_system(x);\n', None),
        ("tests/v.cpp", 'const char* c = R"(run("sox"))"; char q = \'"\'; std::string w = "sox";\n', None),
    ]

    def test_each_use_is_reported_where_it_is(self):
        for name, text, expected in self.CASES:
            with self.subTest(name):
                code, out = run_check({name: text})
                if expected is None:
                    self.assertNotIn(name, out)
                    self.assertEqual(code, 0, out)
                else:
                    self.assertIn(expected, out)
                    self.assertEqual(code, 1, out)

    def test_a_listed_program_passes_wherever_it_is_run(self):
        listed = BASE["scripts/test_programs"] + "sox sox\nsoxi sox\n"
        code, out = run_check({"scripts/test_programs": listed, "tests/a.cpp": RUNNER + 'run("soxi " + p);\n',
                               "tests/b.cpp": RUNNER + 'run("ffmpeg -i x - | sox - y");\n'})
        self.assertEqual((code, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
