"""The real program's command line: --help and --version answer on standard
output with status 0 and need no display; an unknown option or a bad scale
is refused with the usage on standard error and status 2; the version is
zorwick-tool's; a map whose name starts with '-' opens as ./-x.fmp and
after --."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402


def without_display():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("ZORWICK_SCALE", None)
    return env


def test(t):
    if not os.access(e2e.ZORWICK_TOOL, os.X_OK):
        e2e.fail(f"no zorwick-tool binary at {e2e.ZORWICK_TOOL}")
    env = without_display()

    helped = e2e.run_command([e2e.ZORWICK, "--help"], env=env)
    if not helped.stdout.startswith("Usage: zorwick [--scale N] [MAPFILE]\n") or helped.stderr:
        e2e.fail(f"--help said {helped.stdout!r} and {helped.stderr!r}")
    for word in ("--scale N", "--version", "ZORWICK_SCALE", "./-name.fmp"):
        if word not in helped.stdout:
            e2e.fail(f"the usage does not name {word}")
    usage = helped.stdout

    version = e2e.run_command([e2e.ZORWICK, "--version"], env=env)
    tool = e2e.run_command([e2e.ZORWICK_TOOL, "--version"], env=env)
    want = tool.stdout.replace("zorwick-tool ", "zorwick ", 1)
    if version.stdout != want or version.stdout != "zorwick 1.0.0\n" or version.stderr:
        e2e.fail(f"--version said {version.stdout!r}, zorwick-tool {tool.stdout!r}")

    # arguments, ZORWICK_SCALE -> the first line on standard error
    refused = [
        (["--bogus"], None, "zorwick: unknown option --bogus"),
        (["-x.fmp"], None, "zorwick: unknown option -x.fmp"),
        (["--scale", "5", e2e.DEMO], None,
         'zorwick: --scale must be a whole number from 1 to 4, not "5"'),
        (["--scale"], None, "zorwick: --scale needs a number from 1 to 4"),
        ([e2e.DEMO], "0", 'zorwick: ZORWICK_SCALE must be a whole number from 1 to 4, not "0"'),
    ]
    for args, scale, first_line in refused:
        run_env = dict(env, ZORWICK_SCALE=scale) if scale else env
        done = e2e.run_command([e2e.ZORWICK, *args], env=run_env, check=False)
        if (done.returncode, done.stdout, done.stderr) != (2, "", first_line + "\n" + usage):
            e2e.fail(f"{args} with ZORWICK_SCALE={scale}: status {done.returncode}, "
                     f"stdout {done.stdout!r}, stderr {done.stderr!r}")

    # A map named like an option, by its path and after --.
    t.copy(e2e.DEMO, "-x.fmp")
    t.start_x()
    t.env["ZORWICK_SCALE"] = "1"
    for args in (["./-x.fmp"], ["--", "-x.fmp"]):
        z = t.start(*args)
        win = z.window()
        win.expect_size(640, 480)
        win.wait_for_screen("map")
        e2e.exit_map_editor(win, stdout="")
        if z.stderr:
            e2e.fail(f"{args}: unexpected output on stderr: {z.stderr}")


e2e.main(test)
