"""examples/dask_scan.py on a local cluster of two worker processes (one for all the tests, conftest's
dask_scheduler), against the command line: the same records, the count of what loaded, was rejected and failed,
and the command line's exit status."""

import json
import os
import runpy
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import BUILD, CLI

EXAMPLE = Path(__file__).parents[2] / "examples" / "dask_scan.py"


def run_example(scheduler, out, *inputs):
    # Small partitions, so that several come back to be merged.
    return subprocess.run([sys.executable, EXAMPLE, "-o", out, "--scheduler", scheduler, "--jobs", "2",
                           "--partition-size", "4", "--list-block", "64", "--timeout", "240", *inputs],
                          env=dict(os.environ, PYTHONPATH=str(BUILD / "python")), capture_output=True, timeout=300)


def cli_lines(*args):
    """The command line's records for ARGS, sorted by path as the example sorts them, and its exit status."""
    run = subprocess.run([CLI, "--recursive", "--format", "jsonl", *args], capture_output=True, timeout=120)
    lines = run.stdout.decode("utf-8").splitlines(keepends=True)
    lines.sort(key=lambda line: (json.loads(line)["path"], line))
    return lines, run.returncode


def example_lines(stderr):
    """The lines of the example's standard error; on a busy machine Dask may add its own after the example's."""
    return [line + "\n" for line in stderr.decode().splitlines()]


def summary_line(lines):
    statuses = [json.loads(line)["status"] for line in lines]
    return f"{statuses.count('ok')} loaded, {statuses.count('rejected')} rejected, {statuses.count('error')} failed\n"


def test_the_dask_example_writes_the_command_lines_records(dask_scheduler, images, tmp_path):
    notes = tmp_path / "notes.txt"
    notes.write_text("not a program\n")
    listed = tmp_path / "list.txt"
    listed.write_bytes(b"%s\n%s\r\n\n%s\n" % (bytes(images / "sample.exe"), bytes(tmp_path / "missing.exe"),
                                              bytes(images)))
    inputs = ["--paths-from", listed, images, notes]
    out = tmp_path / "declares.jsonl"
    run = run_example(dask_scheduler, out, *inputs)

    lines, status = cli_lines(*inputs)
    assert len(lines) == 2 * len(list(images.iterdir())) + 3  # the folder twice, the sample, the missing path, notes
    assert out.read_text(encoding="utf-8") == "".join(lines)
    assert (run.returncode, status) == (1, 1)
    assert summary_line(lines) in example_lines(run.stderr)
    assert " 0 rejected, " not in summary_line(lines) and " 0 failed" not in summary_line(lines)


@pytest.mark.parametrize("names, options, status", [
    (["samples.zip", "deep4.zip", "secret.zip", "sample.exe"], [], 1),
    (["deep4.zip", "sample.exe", "altered-names.zip"], [], 0),
    # A member that could not be read has null hashes.
    (["samples.zip", "secret.zip", "sample.exe"], ["--hashes"], 1),
    (["deep4.zip", "sample.exe"], ["--project"], 0),
], ids=["some-do-not-load", "all-load", "hashes", "project"])
def test_the_dask_example_reads_archives_as_the_command_line(dask_scheduler, archives, tmp_path, names, options,
                                                            status):
    inputs = [*options, *(archives / name for name in names)]
    out = tmp_path / "declares.jsonl"
    run = run_example(dask_scheduler, out, "--archives", *inputs)

    lines, cli_status = cli_lines("--archives", *inputs)
    assert any("!" in json.loads(line)["path"] for line in lines)
    assert all(("sha256" in json.loads(line)) == ("--hashes" in options) for line in lines)
    assert any("project" in json.loads(line) for line in lines) == ("--project" in options)
    assert out.read_text(encoding="utf-8") == "".join(lines)
    assert (run.returncode, cli_status) == (status, status)
    assert summary_line(lines) in example_lines(run.stderr)


def test_the_dask_example_adds_capabilities_as_the_command_line(dask_scheduler, archives, tmp_path):
    # The six declares of the usual crypter stub, which fire built-in rules.
    crypter = tmp_path / "crypter.exe"
    subprocess.run([BUILD / "tests" / "fixtures" / "brasq-make-fixture", crypter, "--declares",
                    "kernel32", "CreateProcessA", "kernel32", "WriteProcessMemory", "kernel32", "GetProcAddress",
                    "kernel32", "LoadLibraryA", "user32", "CallWindowProcA", "kernel32", "RtlMoveMemory"],
                   check=True, timeout=60)
    inputs = ["--capabilities", "--project", crypter, archives / "samples.zip"]
    out = tmp_path / "declares.jsonl"
    run = run_example(dask_scheduler, out, "--archives", *inputs)

    lines, status = cli_lines("--archives", *inputs)
    fired = {json.loads(line)["path"]: bool(json.loads(line)["capabilities"]) for line in lines}
    assert fired[str(crypter)], "the crypter fires rules"
    assert out.read_text(encoding="utf-8") == "".join(lines)
    assert (run.returncode, status) == (1, 1)


def test_a_folder_a_worker_cannot_read_is_handed_back_to_be_counted(images, monkeypatch, capsys):
    # As root every folder can be read: the refusal is made up.
    example = runpy.run_path(str(EXAMPLE))
    listdir = os.listdir

    def refusing(path):
        if path == str(images):
            raise PermissionError(13, "Permission denied")
        return listdir(path)

    monkeypatch.setattr(example["os"], "listdir", refusing)
    options = example["RecordOptions"](archives=False, hashes=False, project=False, capabilities=False)
    items = example["scan_partition"]([f"{images}\n", f"{images / 'sample.exe'}\n"], 1, True, options)
    assert items[-1] == ("unreadable", str(images))
    assert [json.loads(item)["status"] for item in items[:-1]] == ["ok"]
    assert capsys.readouterr().err == f"{images}: cannot read the folder: Permission denied\n"
