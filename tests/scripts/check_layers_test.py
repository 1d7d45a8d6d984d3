#!/usr/bin/env python3
"""scripts/check_layers on small made-up trees: which uses of a higher floor it reports."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = str(pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers")

REGISTRATIONS = {
    "graphics/bitmap_control.cpp": 'ORVIX_REGISTER_CONTROL_CLASS("Bitmap", orvix::Bitmap);\n',
    "playback/player_command.cpp": 'ORVIX_REGISTER_CONTROL_CLASS("PlayerCommand", orvix::PlayerCommand);\n',
}


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**REGISTRATIONS, **files}.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.stdout


class CallsByName(unittest.TestCase):
    # (file, its text, the report expected for that file or None)
    CASES = [
        ("framework/a.cpp", 'manager.set("Bitmap", "BM_X", "SetText", t);\n',
         "framework/a.cpp:1: calls the control class Bitmap (graphics)"),
        ("framework/b.cpp", 'x = get_property(\n    "PlayerCommand", name, "Playing");\n',
         "framework/b.cpp:1: calls the control class PlayerCommand (playback)"),
        ("trees/c.cpp", 'send("PlayerCommand.PC_PlayerCommand.Move", n);\n',
         "trees/c.cpp:1: calls the control class PlayerCommand (playback)"),
        ("app/d.cpp", 'manager.set("PlayerCommand", "PC_PlayerCommand", "Stop", "true");\n', None),
        ("playback/e.cpp", 'set_property("Bitmap", "TO_Time", "SetText", t);\n', None),
        ("framework/f.cpp", '// set("Bitmap", "BM_X", "SetText", t);\nc.get("Bitmap");\n', None),
        ("framework/g.cpp", 'manager.set("Unknown", "X", "Y", "Z");\n', None),
    ]

    def test_each_case(self):
        for name, text, expected in self.CASES:
            with self.subTest(file=name):
                report = [line for line in run_check({name: text}).splitlines() if line.startswith(name)]
                if expected:
                    self.assertEqual(len(report), 1, report)
                    self.assertTrue(report[0].startswith(expected), report)
                else:
                    self.assertEqual(report, [])

    def test_allowed_call_is_not_reported_and_a_stale_allowance_is(self):
        allowed = 'control_manager::instance().set("Bitmap", "BM_Playlist", "SetText", caption);\n'
        report = run_check({"models/playlist_document.cpp": allowed})
        self.assertNotIn("models/playlist_document.cpp:", report)
        self.assertIn("CALLS_UP lets models/playlist_file_model.cpp call PlayerCommand", report)


if __name__ == "__main__":
    unittest.main()
