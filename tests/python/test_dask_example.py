"""examples/dask_scan.py on a local cluster of two worker processes, against the command line."""

import json
import os
import subprocess
import sys
from pathlib import Path

from conftest import BUILD, CLI

EXAMPLE = Path(__file__).parents[2] / "examples" / "dask_scan.py"


def test_the_dask_example_writes_the_command_lines_records(images, tmp_path):
    notes = tmp_path / "notes.txt"
    notes.write_text("not a program\n")
    listed = tmp_path / "list.txt"
    listed.write_bytes(b"%s\n%s\r\n\n%s\n" % (bytes(images / "sample.exe"), bytes(tmp_path / "missing.exe"),
                                              bytes(images)))
    inputs = ["--paths-from", listed, images, notes]
    out = tmp_path / "declares.jsonl"
    # Small partitions, so that several come back to be merged.
    subprocess.run([sys.executable, EXAMPLE, "-o", out, "--local-workers", "2", "--jobs", "2", "--partition-size", "4",
                    "--list-block", "64", "--timeout", "240", *inputs],
                   env=dict(os.environ, PYTHONPATH=str(BUILD / "python")), check=True, timeout=300)

    run = subprocess.run([CLI, "--recursive", "--format", "jsonl", *inputs], capture_output=True, timeout=120)
    lines = run.stdout.decode("utf-8").splitlines(keepends=True)
    lines.sort(key=lambda line: (json.loads(line)["path"], line))
    assert len(lines) == 2 * len(list(images.iterdir())) + 3  # the folder twice, the sample, the missing path, notes
    assert out.read_text(encoding="utf-8") == "".join(lines)
