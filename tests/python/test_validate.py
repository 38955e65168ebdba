"""The record validator as the wheel holds it (brasquellotherin.validate, with the schema beside it in the
package): what it prints and its exit status, on the command line's own records and on faulty ones. Which
faults the schema finds is the command line's tests' subject (EveryKindOfRecordValidatesAgainstTheSchema and
TheValidatorNamesEachRecordTheSchemaRefuses in tests/cli)."""

import filecmp
import os
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import BUILD, CLI

ROOT = Path(__file__).resolve().parents[2]
PROG = "python3 -m brasquellotherin.validate"


def validate(*args, cwd, stdin=None, hide_jsonschema=False):
    """Runs `python -m brasquellotherin.validate ARGS` from the build's package; (status, stdout, stderr)."""
    code = "import sys, runpy\n"
    if hide_jsonschema:
        code += "sys.modules['jsonschema'] = None\n"  # as if it were not installed
    code += f"sys.argv = [{PROG!r}, *sys.argv[1:]]\nrunpy.run_module('brasquellotherin.validate', run_name='__main__')\n"
    run = subprocess.run([sys.executable, "-c", code, *args], cwd=cwd, input=stdin, capture_output=True, timeout=60,
                         env={**os.environ, "PYTHONPATH": str(BUILD / "python")})
    return run.returncode, run.stdout.decode(), run.stderr.decode()


@pytest.fixture(scope="module")
def runs(tmp_path_factory, sample):
    """A folder with the command line's jsonl of the sample, a file that is no image and a missing path, plain
    (plain.jsonl) and with --hashes --capabilities (checked.jsonl): three records each."""
    folder = tmp_path_factory.mktemp("validate")
    (folder / "notes.txt").write_bytes(b"not a program\n")
    for name, options in (("plain", []), ("checked", ["--hashes", "--capabilities"])):
        with open(folder / f"{name}.jsonl", "wb") as out:
            run = subprocess.run([CLI, "-f", "jsonl", *options, sample, "notes.txt", "missing.exe"], cwd=folder,
                                 stdout=out, stderr=subprocess.DEVNULL, timeout=60)
        assert run.returncode == 1
    return folder


def test_the_package_holds_the_schema_of_the_tree():
    assert filecmp.cmp(BUILD / "python" / "brasquellotherin" / "record.schema.json",
                       ROOT / "docs" / "record.schema.json", shallow=False)


def test_valid_records_print_only_a_summary_line(runs):
    assert validate("plain.jsonl", "checked.jsonl", cwd=runs) == (0, "", f"{PROG}: 6 records in 2 files: all valid\n")
    # A folder stands for its *.jsonl files, in name order; - for standard input.
    (runs / "sub").mkdir(exist_ok=True)
    (runs / "sub" / "b.jsonl").write_bytes((runs / "plain.jsonl").read_bytes())
    (runs / "sub" / "a.jsonl").write_bytes((runs / "checked.jsonl").read_bytes())
    (runs / "sub" / "notes.txt").write_bytes(b"not a record\n")
    assert validate("sub", "-", cwd=runs, stdin=(runs / "plain.jsonl").read_bytes()) == \
        (0, "", f"{PROG}: 9 records in 3 files: all valid\n")


def test_each_invalid_record_is_named_with_its_line_and_fails_the_run(runs):
    good = (runs / "plain.jsonl").read_bytes()
    bad = b'{"path":"a.exe","status":"fine","declares":[]}\n'
    # The same invalid line twice (checked once, told at each line), then a line that is no JSON, without a
    # line end at the end of the file.
    (runs / "mixed.jsonl").write_bytes(bad + good + bad + b"{not json")
    status, out, err = validate("mixed.jsonl", "plain.jsonl", cwd=runs)
    assert status == 1
    lines = out.splitlines()
    assert [line.split(": ")[0] for line in lines] == ["mixed.jsonl:1", "mixed.jsonl:5", "mixed.jsonl:6"]
    assert lines[0] == lines[1].replace(":5:", ":1:")
    assert "status: 'fine' is not one of" in lines[0] and "not one JSON object" in lines[2]
    assert err == f"{PROG}: 9 records in 2 files: 3 invalid\n"


@pytest.mark.parametrize("args, said", [
    (["missing.jsonl", "plain.jsonl"], "missing.jsonl: No such file or directory"),
    (["--schema", "missing.json", "plain.jsonl"], "missing.json: No such file or directory"),
    (["--schema", "notes.txt", "plain.jsonl"], "notes.txt: Expecting value"),
])
def test_what_cannot_be_read_exits_2(runs, args, said):
    status, out, err = validate(*args, cwd=runs)
    assert (status, out) == (2, "")
    assert err.startswith(f"{PROG}: {said}"), err
    if "--schema" not in args:
        # The files that could be read are still checked, and the summary says what happened.
        assert err.endswith(f"{PROG}: 3 records in 1 file: all valid, a file could not be read\n"), err


def test_without_jsonschema_it_says_which_package_to_install(runs):
    status, out, err = validate("plain.jsonl", cwd=runs, hide_jsonschema=True)
    assert (status, out) == (2, "")
    assert "python3-jsonschema" in err and "--system-site-packages" in err


def test_keys_out_of_the_schemas_order_are_named(runs):
    # Valid but for its order: the command line writes `path` first.
    moved = '{"status":"error","path":"a.exe","declares":[],"message":"打开文件出错",' \
            '"reason":{"code":"not-found","detail":"no such file"}}\n'
    (runs / "moved.jsonl").write_text(moved, encoding="utf-8")
    assert validate("moved.jsonl", cwd=runs) == \
        (1, "moved.jsonl:1: the record: 'path' comes after 'status'\n", f"{PROG}: 1 record in 1 file: 1 invalid\n")
