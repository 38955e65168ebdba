"""scan: input order, lazy reading of the paths, errors in their turn, and its worker threads."""

import gc
import json
import os
import re
import shutil
import subprocess
import sys

import pytest

import brasquellotherin
from conftest import BUILD, CLI, settled_threads, threads


@pytest.mark.parametrize("as_generator", [False, True], ids=["list", "generator"])
@pytest.mark.parametrize("jobs", [1, 2, 8])
def test_results_come_in_input_order(images, tmp_path, jobs, as_generator):
    # Loads that finish early (missing files) among loads that take longer.
    files = sorted(str(path) for path in images.iterdir())
    paths = [path for round in range(10) for name in files for path in (name, f"{tmp_path}/missing-{round}-{len(name)}")]
    expected = [brasquellotherin.load(path).to_dict() for path in paths]
    given = (path for path in paths) if as_generator else paths
    assert [result.to_dict() for result in brasquellotherin.scan(given, jobs=jobs)] == expected


@pytest.mark.parametrize("jobs, window", [(1, 1), (2, 8), (8, 32)])
def test_paths_are_read_as_results_are_taken(sample, jobs, window):
    pulled = 0

    def paths():
        nonlocal pulled
        for _ in range(100):
            pulled += 1
            yield sample

    results = brasquellotherin.scan(paths(), jobs=jobs)
    assert pulled == 0
    for taken in range(1, 101):
        assert next(results).status == "ok"
        assert taken <= pulled <= min(100, taken - 1 + window)
    with pytest.raises(StopIteration):
        next(results)


def broken_list(sample):
    yield sample
    yield sample
    raise RuntimeError("the list broke")


@pytest.mark.parametrize("paths, error", [
    pytest.param(broken_list, RuntimeError, id="iterator-raises"),
    pytest.param(lambda sample: [sample, sample, 3, sample], TypeError, id="not-a-path"),
])
@pytest.mark.parametrize("jobs", [1, 8])
def test_an_error_of_the_paths_comes_after_the_results_before_it(sample, paths, error, jobs):
    results = brasquellotherin.scan(paths(sample), jobs=jobs)
    assert [next(results).status, next(results).status] == ["ok", "ok"]
    with pytest.raises(error):
        next(results)
    assert list(results) == []


def test_an_abandoned_scan_stops_its_workers(sample):
    before = settled_threads()
    results = brasquellotherin.scan([sample] * 1000, jobs=8)
    next(results)
    assert threads() == before + 8
    del results
    gc.collect()
    assert threads() == before


@pytest.mark.parametrize("jobs", [1, 2])
def test_a_closed_scan_gives_nothing_more_and_lets_go_of_its_paths(sample, jobs):
    let_go = []

    def paths():
        try:
            while True:
                yield sample
        finally:
            let_go.append(True)

    with brasquellotherin.scan(paths(), jobs=jobs) as results:
        assert next(results).status == "ok"
        assert let_go == []
    assert let_go == [True]
    assert list(results) == []
    results.close()  # again: nothing to do
    assert list(results) == []


@pytest.fixture(scope="module")
def tree(tmp_path_factory, images):
    """A folder of samples with notes beside them and a folder to leave out."""
    top = tmp_path_factory.mktemp("tree")
    for folder in ("sub", "sub/deeper", "build"):
        (top / folder).mkdir()
    for path in ("a.exe", "sub/b.exe", "sub/deeper/c.ocx", "build/d.exe"):
        shutil.copy(images / "sample.exe", top / path)
    for path in ("a.exe.tsv", "sub/notes.tsv", "sub/deeper/readme.txt"):
        (top / path).write_text("notes\n")
    return top


@pytest.mark.parametrize("glob, cli_globs", [
    (None, []),
    ("!*.tsv", ["-g", "!*.tsv"]),
    (["*.exe", "*.ocx", "!build/"], ["-g", "*.exe", "-g", "*.ocx", "-g", "!build/"]),
    ("sub/**", ["-g", "sub/**"]),
], ids=["all", "no-notes", "programs-not-build", "anchored"])
@pytest.mark.parametrize("jobs", [1, 4])
def test_a_recursive_scan_gives_the_command_lines_records(tree, glob, cli_globs, jobs):
    # A folder given, and a file given that the patterns choose among too.
    paths = [tree, tree / "a.exe.tsv"]
    results = [json.dumps(result.to_dict(), ensure_ascii=False, separators=(",", ":")) + "\n"
               for result in brasquellotherin.scan(paths, jobs=jobs, recursive=True, glob=glob)]
    cli = subprocess.run([CLI, "-f", "jsonl", "-r", "--paths-from", "-", *cli_globs],
                         input=b"".join(bytes(path) + b"\n" for path in paths), capture_output=True, timeout=60)
    assert "".join(results) == cli.stdout.decode()
    assert len(results) > (1 if glob else 5)


def test_without_recursive_a_folder_is_no_file_and_patterns_still_choose(tree):
    results = list(brasquellotherin.scan([tree, tree / "a.exe", tree / "a.exe.tsv"], glob="!*.tsv"))
    assert [(r.path, r.status, r.reason and r.reason.code) for r in results] == [
        (str(tree), "error", "not-a-regular-file"), (str(tree / "a.exe"), "ok", None)]


def test_a_folder_a_walk_cannot_open_is_a_result_and_the_walk_goes_on(tree, tmp_path):
    # As root every folder can be read; a walk deeper than the descriptors a
    # process may hold cannot open its deepest folders.
    deep = tmp_path / "deep"
    folder = deep
    for level in range(40):
        folder = folder / f"l{level}"
    folder.mkdir(parents=True)
    (deep / "z.exe").write_bytes((tree / "a.exe").read_bytes())
    script = ("import resource, sys, brasquellotherin\n"
              "resource.setrlimit(resource.RLIMIT_NOFILE, (30, 30))\n"
              "for r in brasquellotherin.scan([sys.argv[1]], jobs=1, recursive=True):\n"
              "    print(r.status, r.reason and r.reason.code, r.path.count('/l'))\n")
    run = subprocess.run([sys.executable, "-c", script, deep], capture_output=True, timeout=60, text=True,
                         env=dict(os.environ, PYTHONPATH=str(BUILD / "python")))
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].startswith("error folder-unreadable ") and lines[-1] == "ok None 0"


@pytest.mark.parametrize("glob, error", [
    ("a[", "scan(): glob 'a[': a '[' is not closed"),
    (3, "scan(): glob must be a str, an iterable of str or None, not int"),
    ([b"*.exe"], "scan(): each glob pattern must be a str, not bytes"),
])
def test_patterns_that_cannot_be_one_raise(glob, error):
    with pytest.raises((ValueError, TypeError), match=re.escape(error)):
        brasquellotherin.scan(["x"], glob=glob)
