"""Installing and packaging: `cmake --install` into a fresh prefix puts both
programs, the README and the example map there, and the installed tool
works on the installed map; `cpack -G DEB` makes a package that declares
its Debian dependencies and holds both programs, and the tool unpacked
from it runs too."""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import run_command  # noqa: E402

DEPENDENCIES = ["liballegro4.4", "zlib1g", "libpugixml1v5", "libstdc++6", "libc6"]
DOC = "share/doc/zorwick"
PACKAGED = ["./usr/bin/zorwick", "./usr/bin/zorwick-tool", f"./usr/{DOC}/README.md",
            f"./usr/{DOC}/examples/demo.fmp"]


def expect_line(text, pattern, what):
    if not re.search(pattern, text, re.MULTILINE):
        e2e.fail(f"{what}: no line like {pattern!r} in {text!r}")


def test(t):
    e2e.require_tools("cmake", "cpack", "dpkg-deb", "dpkg-shlibdeps")
    prefix = t.path("prefix")
    run_command(["cmake", "--install", e2e.BINARY_DIR, "--prefix", prefix], "cmake --install")
    for f in ("bin/zorwick", "bin/zorwick-tool"):
        if not os.access(os.path.join(prefix, f), os.X_OK):
            e2e.fail(f"{f} is not installed")
    readme = os.path.join(prefix, DOC, "README.md")
    demo = os.path.join(prefix, DOC, "examples/demo.fmp")
    if not (os.path.isfile(readme) and e2e.same_bytes(readme, os.path.join(e2e.SOURCE_DIR,
                                                                           "README.md"))):
        e2e.fail("the README is not installed")
    if not (os.path.isfile(demo) and e2e.same_bytes(demo, e2e.DEMO)):
        e2e.fail("the example map is not installed")

    # The installed tool, started from elsewhere, on the installed map.
    tool = os.path.join(prefix, "bin/zorwick-tool")
    expect_line(run_command([tool, "--version"], cwd=t.dir).stdout, r"^zorwick-tool [0-9]",
                "--version")
    run_command([tool, "check", demo], "check of the installed map", cwd=t.dir)
    expect_line(run_command([tool, "info", demo], cwd=t.dir).stdout, r"^map: 100 x 60 cells",
                "info")
    run_command([tool, "render", demo, t.path("demo.png")], "render", cwd=t.dir)
    if not os.path.getsize(t.path("demo.png")):
        e2e.fail("render wrote nothing")

    config = os.path.join(e2e.BINARY_DIR, "CPackConfig.cmake")
    run_command(["cpack", "-G", "DEB", "--config", config, "-B", t.path("package")], "cpack",
                cwd=t.dir)
    debs = sorted(glob.glob(t.path("package", "*.deb")))
    if not debs:
        e2e.fail("cpack made no .deb")
    depends = run_command(["dpkg-deb", "-f", debs[0], "Depends"]).stdout
    for lib in DEPENDENCIES:
        if lib not in depends:
            e2e.fail(f"the package does not depend on {lib}: {depends}")
    contents = run_command(["dpkg-deb", "-c", debs[0]]).stdout.splitlines()
    for f in PACKAGED:
        if not any(line.endswith(" " + f) for line in contents):
            e2e.fail(f"the package does not hold {f}")
    unpacked = t.path("unpacked")
    run_command(["dpkg-deb", "-x", debs[0], unpacked])
    info = run_command([os.path.join(unpacked, "usr/bin/zorwick-tool"), "info",
                        os.path.join(unpacked, "usr", DOC, "examples/demo.fmp")],
                       "the packaged tool").stdout
    expect_line(info, r"^layers: 0 1$", "the packaged tool does not run")


e2e.main(test)
