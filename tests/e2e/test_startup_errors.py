"""Command-line errors of the real program: the usage report, and the reports
for a file that is missing and for one that is not a map, each on standard
error, nothing on standard output."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402


def test(t):
    missing = t.path("no such map.fmp")
    not_a_map = t.write("notes.fmp", "These are notes, not a map.\n")
    # arguments -> everything the program writes to standard error
    cases = [
        (["a", "b"], "Zorwick returned error 2\nUsage: Zorwick or Zorwick [mapfile]\n"),
        ([missing], f"Can't open mapfile {missing}\nZorwick returned error 5\n"
                    "Can't open file, invalid filename?\n"),
        ([not_a_map], f"Can't open mapfile {not_a_map}\nZorwick returned error 1\n"
                      "Couldn't load map file (missing, corrupt or not a map file?)\n"),
    ]
    t.start_x()
    for args, stderr in cases:
        program = t.run(*args)
        program.expect_exit(255, "")
        if program.stderr != stderr:
            e2e.fail(f"standard error was {program.stderr!r}, expected {stderr!r}")


e2e.main(test)
