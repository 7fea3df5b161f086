#!/usr/bin/env python3
"""Pins the graphics renderer add-on's manifest: downloads every part it names and writes each one's size,
SHA-256 and (for npm packages) integrity into resources/renderer-addon-manifest.json, then marks the manifest
offered. Run it by hand on a machine that reaches Node's distribution server, the Chrome for Testing store and
the npm registry; the build only embeds the committed manifest, and the program never resolves a version.

Each npm package's SHA-512 is checked against the registry's own "dist.integrity" for that version, and Node's
archive against the release's SHASUMS256.txt, so a changed file on either server stops the pinning. A missing
licence is filled from the registry. Nothing else in the manifest changes.

    scripts/pin_renderer_addon.py [--manifest resources/renderer-addon-manifest.json] [--keep DOWNLOADS]
"""

import argparse
import base64
import hashlib
import json
import pathlib
import sys
import tempfile
import urllib.parse
import urllib.request

CHECKOUT = pathlib.Path(__file__).resolve().parent.parent


def fetch(url: str, into: pathlib.Path) -> pathlib.Path:
    target = into / urllib.parse.quote(url, safe="")
    if not target.exists():
        print(f"downloading {url}", file=sys.stderr)
        partial = target.with_suffix(".partial")
        with urllib.request.urlopen(url) as answer, open(partial, "wb") as out:
            while block := answer.read(1 << 20):
                out.write(block)
        partial.rename(target)
    return target


def digests(path: pathlib.Path) -> tuple[int, str, str]:
    sha256, sha512 = hashlib.sha256(), hashlib.sha512()
    with open(path, "rb") as data:
        while block := data.read(1 << 20):
            sha256.update(block)
            sha512.update(block)
    return path.stat().st_size, sha256.hexdigest(), "sha512-" + base64.b64encode(sha512.digest()).decode()


def registry_facts(package: dict) -> dict:
    # The registry name is the path's last "node_modules/" segment ("@scope/name" included).
    name = package["path"].rsplit("node_modules/", 1)[1]
    with urllib.request.urlopen(f"https://registry.npmjs.org/{name}/{package['version']}") as answer:
        return json.load(answer)


def pin(part: dict, downloads: pathlib.Path) -> dict:
    size, sha256, integrity = digests(fetch(part["url"], downloads))
    part["size"], part["sha256"] = size, sha256
    return {"integrity": integrity}


def main() -> int:
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("--manifest", type=pathlib.Path, default=CHECKOUT / "resources/renderer-addon-manifest.json")
    options.add_argument("--keep", type=pathlib.Path, help="a folder to keep the downloads in between runs")
    arguments = options.parse_args()
    manifest = json.loads(arguments.manifest.read_text())

    with tempfile.TemporaryDirectory() as scratch:
        downloads = arguments.keep or pathlib.Path(scratch)
        downloads.mkdir(parents=True, exist_ok=True)

        node = manifest["node_archive"]
        pin(node, downloads)
        sums_url = node["url"].rsplit("/", 1)[0] + "/SHASUMS256.txt"
        sums = fetch(sums_url, downloads).read_text().split("\n")
        listed = {line.split()[1]: line.split()[0] for line in sums if len(line.split()) == 2}
        if listed.get(node["url"].rsplit("/", 1)[1]) != node["sha256"]:
            sys.exit(f"{node['url']} doesn't match {sums_url}")

        for package in manifest["packages"]:
            integrity = pin(package, downloads)["integrity"]
            facts = registry_facts(package)
            if facts.get("dist", {}).get("integrity") != integrity:
                sys.exit(f"{package['url']} doesn't match the registry's integrity for {package['version']}")
            package["integrity"] = integrity
            if not package.get("license") and isinstance(facts.get("license"), str):
                package["license"] = facts["license"]

        pin(manifest["chrome_archive"], downloads)

    manifest["offered"] = True
    arguments.manifest.write_text(json.dumps(manifest, indent=2) + "\n")
    total = sum(p["size"] for p in [manifest["node_archive"], manifest["chrome_archive"], *manifest["packages"]])
    print(f"pinned {len(manifest['packages']) + 2} parts, {total:,} bytes", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
