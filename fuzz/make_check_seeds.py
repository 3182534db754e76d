#!/usr/bin/env python3
"""Writes the seeds of the checker's fuzzer: maps of our writer (the map
reader fuzzer's seeds) and variants of them with their chunks in other
orders, chunks given twice, stored screens the editor replaces and faults
the checker must name.

    fuzz/make_check_seeds.py [from] [to]
        (default fuzz/seeds/map_file and fuzz/seeds/map_checks)
"""
import os
import shutil
import struct
import sys


def parse(data):
    chunks, at = [], 12
    while at + 8 <= len(data):
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        chunks.append([data[at:at + 4], bytearray(data[at + 8:at + 8 + size])])
        at += 8 + size
    return chunks


def pack(chunks):
    body = b"FMAP" + b"".join(c[0] + struct.pack(">I", len(c[1])) + bytes(c[1]) for c in chunks)
    return b"FORM" + struct.pack(">I", len(body)) + body


def find(chunks, cid):
    return next(i for i, c in enumerate(chunks) if c[0] == cid)


def moved_last(chunks, cid):
    c = chunks.pop(find(chunks, cid))
    return chunks + [c]


def with_copy_before(chunks, cid, change):
    i = find(chunks, cid)
    copy = [chunks[i][0], bytearray(chunks[i][1])]
    change(copy[1])
    return chunks[:i] + [copy] + chunks[i:]


def put16(b, at, v):
    struct.pack_into("<h", b, at, v)
    return b


def put32(b, at, v):
    struct.pack_into("<i", b, at, v)
    return b


def with_screen(chunks, w, h, panel):
    e = chunks[find(chunks, b"EDHD")][1]
    put16(e, 12, w)
    put16(e, 14, h)
    put16(e, 26, panel)
    return chunks


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "fuzz/seeds/map_file"
    dst = sys.argv[2] if len(sys.argv) > 2 else "fuzz/seeds/map_checks"
    os.makedirs(dst, exist_ok=True)
    for name in ("empty.fmp", "everything.fmp", "depth8.fmp", "depth24.fmp", "odd24.fmp",
                 "screen640.fmp"):
        shutil.copy(os.path.join(src, name), os.path.join(dst, name))
    with open(os.path.join(src, "everything.fmp"), "rb") as f:
        base = f.read()

    bad_cell = lambda b: put16(b, 0, 0x7FE0)  # a block far past the last one
    variants = {
        "reversed": lambda c: c[::-1],
        "andt_last": lambda c: moved_last(c, b"ANDT"),
        "mphd_last": lambda c: moved_last(c, b"MPHD"),
        "edhd_first": lambda c: [c.pop(find(c, b"EDHD"))] + c,
        "body_bad_first_copy": lambda c: with_copy_before(c, b"BODY", bad_cell),
        "body_bad_last_copy": lambda c: with_copy_before(c, b"BODY", lambda b: None)[:-1]
        + [[b"BODY", bad_cell(bytearray(c[-1][1]))]],
        "body_short_first_copy": lambda c: with_copy_before(c, b"BODY", lambda b: b.__delitem__(slice(-2, None))),
        "screen_0x480": lambda c: with_screen(c, 0, 480, 32),
        "screen_4000x3000": lambda c: with_screen(c, 4000, 3000, 32),
        "screen_panel_5": lambda c: with_screen(c, 800, 600, 5),
        "faults_in_three_chunks": lambda c: [
            [cid, data[:767] if cid == b"CMAP" else
             put32(data, 4, 3) if cid == b"BKDT" else
             bad_cell(data) if cid == b"BODY" else data] for cid, data in c],
    }
    for name, change in variants.items():
        with open(os.path.join(dst, name + ".fmp"), "wb") as f:
            f.write(pack(change(parse(base))))


if __name__ == "__main__":
    main()
