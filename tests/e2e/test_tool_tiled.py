"""zorwick-tool against the real consumer of its Tiled files: Tiled's own
tmxrasterizer draws our TMX of the example map (foregrounds over
backgrounds, two layers, four anims) one layer at a time, and each picture
must equal `zorwick-tool render` of that layer pixel for pixel; Tiled's
--export-map json of our TMX must hold the same layer data as our JSON.
No display is needed: Qt draws offscreen."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import ZORWICK_TOOL, run_command  # noqa: E402


def test(t):
    e2e.require_tools("tmxrasterizer", "tiled", "compare")
    env = e2e.offscreen_qt(t)
    tmx, ours_json = t.path("demo.tmx"), t.path("demo.json")
    run_command([ZORWICK_TOOL, "to-tmx", e2e.DEMO, tmx], "to-tmx")
    run_command([ZORWICK_TOOL, "to-json", e2e.DEMO, ours_json], "to-json")
    if not (os.path.isfile(t.path("demo-tiles.png")) and os.path.getsize(t.path("demo-tiles.png"))):
        e2e.fail("no tileset picture")

    for layer in (0, 1):
        ours, theirs = t.path(f"ours{layer}.png"), t.path(f"tiled{layer}.png")
        run_command([ZORWICK_TOOL, "render", e2e.DEMO, ours, "--layer", layer],
                    f"render layer {layer}")
        run_command(["tmxrasterizer", "--show-layer", f"layer {layer}", tmx, theirs],
                    "tmxrasterizer", env=env, timeout=60)
        differing = e2e.pixels_differing(ours, theirs)
        if differing != "0":
            e2e.fail(f"layer {layer}: {differing} pixels differ from tmxrasterizer's")

    tiled_json = t.path("tiled.json")
    run_command(["tiled", "--export-map", "json", tmx, tiled_json], "tiled --export-map", env=env,
                timeout=60)
    with open(ours_json) as a, open(tiled_json) as b:
        ours, theirs = json.load(a), json.load(b)
    if not len(ours["layers"]) == len(theirs["layers"]) == 2:
        e2e.fail(f"layer counts {len(ours['layers'])} and {len(theirs['layers'])}, not 2")
    for a, b in zip(ours["layers"], theirs["layers"]):
        if a["name"] != b["name"] or a["data"] != b["data"]:
            e2e.fail(f"layer data differ: {a['name']}")
    # The anims survive the round trip as animated tiles.
    animated = [tile for tile in theirs["tilesets"][0]["tiles"] if "animation" in tile]
    if len(animated) != 4:
        e2e.fail(f"{len(animated)} animated tiles, not 4")


e2e.main(test)
