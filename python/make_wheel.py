#!/usr/bin/env python3
"""Packs the built package folder as a wheel for the Python that runs this script, with Debian's
`wheel` tool and nothing downloaded.

    make_wheel.py --package BUILD/python/brasquellotherin --version 0.3.0 --license LICENSE --out DIR [--strip STRIP]

The wheel is tagged for this interpreter, its ABI and platform (such as cp311-cp311-linux_x86_64):
the module inside is compiled for exactly those.
"""

import argparse
import shutil
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path

NAME = "brasquellotherin"
SUMMARY = "list the DLL functions that Visual Basic 6 programs declare"


def tag():
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{python}{sys.abiflags}-{platform}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--package", type=Path, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--license", type=Path, required=True, help="the licence's text, kept beside the metadata")
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--strip", help="the strip program: the wheel's module loses its debugging sections")
    args = parser.parse_args()

    module = args.package / ("_native" + sysconfig.get_config_var("EXT_SUFFIX"))
    if not module.is_file():
        sys.exit(f"make_wheel.py: {module} is missing: the module was built for another Python than {sys.executable}")
    with tempfile.TemporaryDirectory() as staging:
        root = Path(staging)
        shutil.copytree(args.package, root / NAME, ignore=shutil.ignore_patterns("__pycache__"))
        if args.strip:
            subprocess.run([args.strip, "--strip-unneeded", str(root / NAME / module.name)], check=True)
        info = root / f"{NAME}-{args.version}.dist-info"
        info.mkdir()
        shutil.copyfile(args.license, info / "LICENSE")
        version = sys.version_info
        # The record validator needs jsonschema, asked for only as an extra (brasquellotherin[validate]):
        # the wheel installs offline, where pip finds nothing to fetch, and a virtual environment made
        # with --system-site-packages finds Debian's python3-jsonschema instead.
        (info / "METADATA").write_text(
            f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {args.version}\nSummary: {SUMMARY}\n"
            f"License: Apache-2.0\n"
            f"Requires-Python: >={version.major}.{version.minor},<{version.major}.{version.minor + 1}\n"
            f"Provides-Extra: validate\n"
            f"Requires-Dist: jsonschema>=4; extra == \"validate\"\n")
        (info / "entry_points.txt").write_text(
            f"[console_scripts]\n{NAME}-validate = {NAME}.validate:main\n")
        (info / "WHEEL").write_text(
            f"Wheel-Version: 1.0\nGenerator: {NAME} make_wheel.py\nRoot-Is-Purelib: false\nTag: {tag()}\n")
        args.out.mkdir(parents=True, exist_ok=True)
        for old in args.out.glob(f"{NAME}-*.whl"):
            old.unlink()
        subprocess.run([sys.executable, "-m", "wheel", "pack", "--dest-dir", str(args.out), staging], check=True)


if __name__ == "__main__":
    main()
