#!/usr/bin/env python3
"""The content generators refuse bad input with exit code 1 and leave no output behind,
and make what they are asked for from good input. Usage: generators_test.py REPO_ROOT"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd()
TOOLS = os.path.join(ROOT, "tools")


def run(tool, *args):
    return subprocess.run([sys.executable, os.path.join(TOOLS, tool, tool + ".py"), *args],
                          capture_output=True, text=True)


class Generators(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def assertRefused(self, done, out, message):
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn(message, done.stderr)
        self.assertFalse(os.path.exists(out), "a refused run left output behind")
        self.assertEqual([n for n in os.listdir(os.path.dirname(out)) if n.startswith(".")], [],
                         "a refused run left temporary files behind")

    def test_imagegen_rejects_bad_templates(self):
        svg = self.write("t.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="{{W}}" '
                                  'height="{{H}}"><!-- defaults: a=#ff0000 -->'
                                  '<rect width="4" height="4" fill="{{a}}"/>'
                                  '<text>{{b}}</text></svg>')
        out = os.path.join(self.dir, "o.png")
        cases = [
            ([], "no value for {{b}}"),
            (["--param", "b=x", "--param", "c=y"], "parameters not in the template: c"),
            (["--params", "b"], "is not NAME=VALUE"),
            (["--param", "b=x", "--embed", f"c={svg}"], "is not a PNG"),
        ]
        for extra, message in cases:
            with self.subTest(extra=extra):
                done = run("imagegen", "--svg", svg, "--out", out, "--width", "8",
                           "--height", "8", *extra)
                self.assertRefused(done, out, message)
        # A value with markup in it is escaped, not injected.
        done = run("imagegen", "--svg", svg, "--out", out, "--width", "8", "--height", "8",
                   "--params", "b=</text><bad")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_sfxgen_rejects_bad_recipes(self):
        out = os.path.join(self.dir, "o.mp3")
        for notes, message in [("0.1/bogus/440", "unknown wave"),
                               ("0.1/sine", "is not DURATION/WAVE/PITCH"),
                               ("0/sine/440", "duration must be above 0"),
                               ("0.1/sine/H9", "neither a frequency nor a note name"),
                               ("0.1/sine/1:2:3", "a sweep has two ends"),
                               ("", "empty recipe")]:
            with self.subTest(notes=notes):
                self.assertRefused(run("sfxgen", "--notes", notes, "--out", out), out, message)

    def test_voicegen_rejects_unknown_voices_and_damaged_profiles(self):
        out = os.path.join(self.dir, "o.mp3")
        good = self.write("p.tsv", "# voice\tespeak\tspeed\tpitch\tshift\ttreble\treverb\n"
                                   "a\tja\t160\t50\t300\t3\t10\n")
        bad = self.write("q.tsv", "a\tja\tfast\t50\t300\t3\t10\n")
        short = self.write("r.tsv", "a\tja\t160\n")
        for profiles, voice, reading, message in [
                (good, "b", "あ", "no profile for voice 'b'"),
                (good, "a", "  ", "empty reading"),
                (bad, "a", "あ", "speed is not a whole number"),
                (short, "a", "あ", "expected 7 tab-separated fields")]:
            with self.subTest(message=message):
                done = run("voicegen", "--profiles", profiles, "--voice", voice,
                           "--reading", reading, "--out", out)
                self.assertRefused(done, out, message)

    def test_animalgen_rejects_damaged_tables(self):
        table = os.path.join(ROOT, "content", "animals", "animals.tsv")
        with open(table, encoding="utf-8") as f:
            rows = f.read().splitlines()
        data = [r for r in rows if r and not r.startswith("#")]
        out = os.path.join(self.dir, "o.png")
        cases = [
            (data[:-1], "indexes must be exactly 1 to 61"),
            (data + [data[0]], "index 1 twice"),
            ([data[0].replace("\tround\t", "\tsquare\t", 1)] + data[1:], "head 'square'"),
            ([data[0].replace("Panthera leo", "Panthera, leo")] + data[1:], "without commas"),
            ([data[0].replace("#e9b04c", "orange")] + data[1:], "is not #rrggbb"),
        ]
        for lines, message in cases:
            with self.subTest(message=message):
                path = self.write("a.tsv", "\n".join(lines) + "\n")
                done = run("animalgen", "--table", path, "--index", "1", "--out", out)
                self.assertRefused(done, out, message)

    def test_particlegen_rejects_bad_descriptions(self):
        out = os.path.join(self.dir, "o.plist")
        for text, message in [('{"effects": {}}', "no effect 'x'"),
                              ('{"effects": {"x": {"startColor": [1, 1]}}}', "four numbers"),
                              ('{"effects": {"x": {"speed": "fast"}}}', "expected a number"),
                              ('{"effects": {"x": {"rotationIsDir": true}}}', "0 or 1"),
                              ('{"effects": ', "")]:
            with self.subTest(text=text):
                path = self.write("d.json", text)
                done = run("particlegen", "--description", path, "--effect", "x", "--out", out)
                self.assertRefused(done, out, message)


if __name__ == "__main__":
    unittest.main(verbosity=1)
