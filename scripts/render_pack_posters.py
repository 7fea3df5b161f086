#!/usr/bin/env python3
"""Renders the poster still of each graphic template of a built-in content pack with headless Chromium.

Each template's page is put together as the program does (base style and runtime script at their marker
comments, the fields declared on the html element), its animations are sought to the poster time from
its settings, and the frame is saved as a 480 x 270 PNG with alpha beside the template. Run it by hand
after changing a template; the build only embeds the committed pictures.

    scripts/render_pack_posters.py [src/core/kit/assets/scrivala]
"""

import html
import struct
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zlib

POSTER_WIDTH, POSTER_HEIGHT = 480, 270


def page(pack: pathlib.Path, folder: pathlib.Path) -> tuple[str, dict]:
    settings = json.loads((folder / "graphic.json").read_text())
    composition = (folder / "composition.html").read_text()
    declared = json.dumps([{"id": f["id"], "default": f["default"]} for f in settings["fields"]])
    composition = composition.replace("<html", "<html data-composition-variables='%s'" % html.escape(declared), 1)
    composition = composition.replace(
        "<!-- nimbrello:base -->", "<style data-nimbrello-base>\n%s</style>" % (pack / "base.css").read_text(), 1)
    composition = composition.replace(
        "<!-- nimbrello:runtime -->",
        "<script data-nimbrello-runtime>\n%s</script>" % (pack / "runtime.js").read_text(), 1)
    return composition, settings


def chunks(data: bytes):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def chunk(kind: bytes, body: bytes) -> bytes:
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def with_alpha(path: pathlib.Path) -> None:
    """Chromium saves a frame without any transparent pixel as RGB; posters always carry alpha."""
    data = path.read_bytes()
    found = list(chunks(data))
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", found[0][1])
    if colour == 6:
        return
    if (depth, colour, interlace) != (8, 2, 0):
        sys.exit("%s: unexpected PNG layout" % path)
    raw = zlib.decompress(b"".join(body for kind, body in found if kind == b"IDAT"))
    stride = width * 3
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - 3] if x >= 3 else 0
            up = previous[x]
            up_left = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 0xFF
        previous = line
        rgba = bytearray()
        for x in range(width):
            rgba += line[x * 3:x * 3 + 3] + b"\xff"
        rows.append(b"\x00" + bytes(rgba))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(data[:8] + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
                     + chunk(b"IEND", b""))


def render(chromium: str, pack: pathlib.Path, folder: pathlib.Path, work: pathlib.Path) -> None:
    text, settings = page(pack, folder)
    width = int(text.split('data-width="', 1)[1].split('"', 1)[0])
    height = int(text.split('data-height="', 1)[1].split('"', 1)[0])
    # The still fills the poster's width; a canvas of another shape sits in the middle of a 16:9 frame.
    # The page is scaled down by a transform, which leaves its layout (and so the fitting of text) as is.
    scale = POSTER_WIDTH / width
    offset = (POSTER_HEIGHT - height * scale) / 2
    seek = (
        "<script>document.getAnimations().forEach(function (a) { a.currentTime = %f; });"
        "var page = document.documentElement.style; page.transformOrigin = '0 0';"
        "page.transform = 'translateY(%fpx) scale(%f)';</script>"
        % (settings["poster"]["at"] * 1000, offset, scale)
    )
    text = text.replace("</body>", seek + "\n</body>", 1)
    source = work / (folder.name + ".html")
    source.write_text(text)
    target = folder / "poster.png"
    subprocess.run(
        [chromium, "--headless", "--disable-gpu", "--no-sandbox", "--hide-scrollbars",
         "--default-background-color=00000000", "--force-device-scale-factor=1",
         "--window-size=%d,%d" % (POSTER_WIDTH, POSTER_HEIGHT), "--virtual-time-budget=3000",
         "--screenshot=%s" % target, source.as_uri()],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with_alpha(target)
    print(target)


def main() -> None:
    pack = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src/core/kit/assets/scrivala")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        sys.exit("headless Chromium is needed: apt-get install chromium")
    with tempfile.TemporaryDirectory() as work:
        for folder in sorted((pack / "templates").iterdir()):
            render(chromium, pack, folder, pathlib.Path(work))


if __name__ == "__main__":
    main()
