"""The Python module's tests run against a CMake build tree: BRASQ_BUILD names it. The module is
imported from <build>/python, and the command line and the fixture writers come from the same
tree, so that each result can be held against the command line's record of the same file.

    BRASQ_BUILD=build/native python3 -m pytest tests/python
"""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

BUILD = Path(os.environ.get("BRASQ_BUILD", "")).resolve()
if not (BUILD / "python" / "brasquellotherin").is_dir():
    pytest.exit("set BRASQ_BUILD to a build tree with the Python module built in it", returncode=4)
sys.path.insert(0, str(BUILD / "python"))

CLI = BUILD / "app" / "brasquellotherin-cli"
SAMPLE_DECLARES = [
    ("GetTickCount", "kernel32.dll"),
    ("MessageBoxA", "user32.dll"),
    ("Sleep", "kernel32.dll"),
    ("RegOpenKeyExA", "advapi32.dll"),
    ("ShellExecuteA", "shell32.dll"),
]


def cli_records(*args):
    """The command line's jsonl records for ARGS (paths, options), parsed, in its order."""
    run = subprocess.run([CLI, "--format", "jsonl", "--jobs", "1", *args], capture_output=True, timeout=120)
    assert run.returncode in (0, 1), run.stderr
    return [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]


@pytest.fixture(scope="session")
def images(tmp_path_factory):
    """A folder with the sample (sample.exe) and one image of each shape that validation and the walk
    tell apart (rejected, damaged, odd names, many rows...)."""
    folder = tmp_path_factory.mktemp("images")
    tools = BUILD / "tests" / "fixtures"
    subprocess.run([tools / "brasq-make-variants", folder], check=True, capture_output=True, timeout=60)
    subprocess.run([tools / "brasq-make-fixture", folder / "sample.exe"], check=True, timeout=60)
    return folder


@pytest.fixture(scope="session")
def sample(images):
    return images / "sample.exe"
