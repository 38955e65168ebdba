"""load_archive and load_archive_bytes: each member of an archive a Result, the same as the command
line's --archives record of it and as the file it was made from, with the reasons of members that do
not load."""

import base64
import os
import subprocess
import sys

import pytest

import brasquellotherin
from conftest import cli_records

def test_members_are_the_files_they_were_made_from(archives):
    archive = archives / "samples.zip"  # zip -P infected, as samples are shared
    results = brasquellotherin.load_archive(archive)
    names = ["sample.exe", "other.exe", "notes.txt"]
    assert [r.path for r in results] == [f"{archive}!{name}" for name in names]
    assert [r.to_dict() for r in results] == cli_records("--archives", archive)
    for result, name in zip(results, names):
        file = brasquellotherin.load(archives / name)
        assert (result.status, result.declares, result.declhash) == (file.status, file.declares, file.declhash)
    assert len(results[1].declares) > 100
    in_memory = brasquellotherin.load_archive_bytes((archives / "samples.zip").read_bytes(), "samples.zip")
    assert [r.path for r in in_memory] == [f"samples.zip!{name}" for name in names]
    assert [(r.status, r.declares) for r in in_memory] == [(r.status, r.declares) for r in results]


def test_a_member_names_its_archive_and_its_names_apart(archives):
    archive = archives / "deep4.zip"
    [nested] = brasquellotherin.load_archive(archive)
    assert (nested.archive, nested.member) == (str(archive), ["d2.tar", "d3.7z", "d4.zip", "sample.exe"])
    assert nested.path == "!".join([nested.archive, *nested.member])
    record = nested.to_dict()
    assert (record["archive"], record["member"]) == (nested.archive, nested.member)
    assert [record] == cli_records("--archives", archive)
    # As a path's bytes become a str (os.fsdecode), where to_dict() has U+FFFD for what is not UTF-8.
    [latin1] = brasquellotherin.load_archive(archives / "latin1-name.tar")
    assert latin1.member == ["caf\udce9.exe"]
    assert latin1.to_dict()["member"] == ["caf\ufffd.exe"]
    [in_memory] = brasquellotherin.load_archive_bytes(archive.read_bytes(), "mail.zip")
    assert (in_memory.archive, in_memory.member) == ("mail.zip", nested.member)
    with brasquellotherin.scan([archive], jobs=2, archives=True) as scanned:
        assert [(r.archive, r.member) for r in scanned] == [(nested.archive, nested.member)]
    # A file, and the archive's own Result, are no member of anything.
    for result in (brasquellotherin.load(archives / "sample.exe"), *brasquellotherin.load_archive(archives / "notes.txt"),
                   *brasquellotherin.load_archive(archives / "cut.tar.gz")):
        assert (result.archive, result.member) == (None, None)
        assert "archive" not in result.to_dict() and "member" not in result.to_dict()


CASES = [
    # (archive, keyword arguments, [(member, status, reason code or None)])
    ("secret.zip", {}, [("sample.exe", "error", "archive-password")]),
    ("secret.zip", {"passwords": ["wrong", "s3cret"]}, [("sample.exe", "ok", None)]),
    ("secret.zip", {"passwords": ("wrong",)}, [("sample.exe", "error", "archive-password")]),
    ("small-bomb.zip", {"max_member_size": 1 << 20},
     [("zeros.bin", "error", "member-too-large"), ("sample.exe", "ok", None)]),
    ("deep4.zip", {}, [("d2.tar!d3.7z!d4.zip!sample.exe", "ok", None)]),
    ("deep5.zip", {}, [("e2.7z!e3.tar.gz!e4.zip!e5.zip", "error", "archive-too-deep")]),
    ("latin1-name.tar", {}, [("caf\udce9.exe", "ok", None)]),  # as os.fsdecode gives the stored bytes
    # The command line's largest --max-member-size.
    ("samples.zip", {"max_member_size": 2**64 - 1},
     [("sample.exe", "ok", None), ("other.exe", "ok", None), ("notes.txt", "rejected", "no-mz")]),
    # A member of zeros, which the archive library takes for an empty tar, is loaded as a file.
    ("zero-member.zip", {}, [("zeros.bin", "rejected", "no-mz"), ("sample.exe", "ok", None)]),
    # Members that share one compressed kernel stop at 4 times the member limit, all told.
    ("overlap.zip", {"max_member_size": 1 << 20},
     [("dir/m00", "error", "member-too-large"), ("dir/m01", "error", "member-too-large"),
      ("dir/m02", "error", "member-too-large"), ("dir/m03", "error", "archive-budget")]),
    # The right password, the member cut short.
    ("cut-secret.zip", {}, [("sample.exe", "ok", None), ("noise.bin", "error", "archive-damaged")]),
    ("altered-names.zip", {}, [("a/b.exe", "ok", None), ("evil.exe", "ok", None), ("c/d.exe", "ok", None)]),
]


@pytest.mark.parametrize("hashes", [False, True], ids=["", "hashes"])
@pytest.mark.parametrize("archive, options, members", CASES, ids=[f"{c[0]}-{i}" for i, c in enumerate(CASES)])
def test_each_member_has_its_status_and_reason(archives, archive, options, members, hashes):
    results = brasquellotherin.load_archive(archives / archive, **options, hashes=hashes)
    got = [(r.path, r.status, r.reason.code if r.reason else None) for r in results]
    assert got == [(f"{archives / archive}!{name}", status, code) for name, status, code in members]
    args = ["--hashes"] * hashes
    if "max_member_size" in options:
        args.append(f"--max-member-size={options['max_member_size']}")
    for password in options.get("passwords", ()):
        args += ["--password", password]
    assert [r.to_dict() for r in results] == cli_records("--archives", *args, archives / archive)


@pytest.mark.parametrize("archive", ["cut.zip", "cut-trailer.tar.gz"])
def test_a_damaged_archive_gives_what_it_can_and_says_why(archives, archive):
    results = brasquellotherin.load_archive(archives / archive)
    assert [r.status for r in results] == ["ok", "error"]
    assert results[-1].reason.code == "archive-damaged"
    assert "the archive is cut short" in results[-1].reason.detail
    assert results[-1].reason.detail.endswith("; the rest of its archive is not read")
    assert [r.to_dict() for r in results] == cli_records("--archives", archives / archive)


def test_content_that_is_no_archive_is_loaded_as_a_file(archives):
    # zeros.bin is an empty tar to the archive library: an archive that lists nothing is a file too.
    for name in ("sample.exe", "notes.txt", "zeros.bin"):
        [result] = brasquellotherin.load_archive(archives / name)
        assert result.to_dict() == brasquellotherin.load(archives / name).to_dict()
        assert [result.to_dict()] == cli_records("--archives", archives / name)
    for data in (b"not an archive", bytes(4096)):
        [result] = brasquellotherin.load_archive_bytes(data, "x.bin")
        assert (result.path, result.reason.code) == ("x.bin", "no-mz")


def test_compressed_content_that_does_not_open_is_a_damaged_archive(archives):
    [result] = brasquellotherin.load_archive(archives / "cut.tar.gz")
    assert (result.path, result.status, result.reason.code) == (str(archives / "cut.tar.gz"), "error", "archive-damaged")
    assert "cut short" in result.reason.detail
    assert [result.to_dict()] == cli_records("--archives", archives / "cut.tar.gz")
    [in_memory] = brasquellotherin.load_archive_bytes((archives / "cut.tar.gz").read_bytes(), "cut.tar.gz")
    assert in_memory.reason == result.reason


def test_a_name_the_archive_library_altered_keeps_its_stored_bytes(archives):
    results = brasquellotherin.load_archive_bytes((archives / "altered-names.zip").read_bytes(), "a.zip")
    assert [r.path for r in results] == ["a.zip!a/b.exe", "a.zip!evil.exe", "a.zip!c/d.exe"]
    stored = [base64.b64decode(r.to_dict()["path_bytes"]) if "path_bytes" in r.to_dict() else None for r in results]
    assert stored == [b"a.zip!a\\b.exe", b"a.zip!evil.exe\0.txt", None]


@pytest.mark.parametrize("options, error", [
    ({"passwords": "infected"}, TypeError),
    ({"passwords": [b"infected"]}, TypeError),
    ({"passwords": ["caf\udce9"]}, ValueError),  # a lone surrogate: no text the library can take
    ({"passwords": ["in\0fected"]}, ValueError),  # the library would try "in"
    ({"max_member_size": 0}, ValueError),
    ({"max_member_size": -1}, ValueError),
    ({"max_member_size": 2**64}, ValueError),
    ({"max_member_size": 1 << 70}, ValueError),
    ({"max_member_size": "1M"}, TypeError),
])
def test_wrong_options_raise(archives, options, error):
    with pytest.raises(error):
        brasquellotherin.load_archive(archives / "samples.zip", **options)


SCANNED = ["samples.zip", "sample.exe", "deep4.zip", "secret.zip", "missing.zip", "altered-names.zip", "cut.zip"]


@pytest.mark.parametrize("hashes", [False, True], ids=["", "hashes"])
@pytest.mark.parametrize("jobs", [1, 2, 8])
def test_scan_gives_each_paths_members_in_order(archives, jobs, hashes):
    paths = [archives / name for name in SCANNED] * 3
    passwords = ["wrong", "s3cret", "infected"]
    results = list(brasquellotherin.scan(paths, jobs, archives=True, passwords=passwords, hashes=hashes))
    expected = []
    for path in paths:
        expected += brasquellotherin.load_archive(path, passwords=passwords, hashes=hashes)
    assert [r.path for r in results] == [r.path for r in expected]
    assert [r.to_dict() for r in results] == [r.to_dict() for r in expected]
    assert [r.to_dict() for r in results] == cli_records("--archives", *["--hashes"] * hashes,
                                                         *(f"--password={p}" for p in passwords), *paths)
    assert [r.declhash for r in results] == [r.declhash for r in expected]


@pytest.mark.parametrize("jobs", [1, 4])
def test_scan_passes_the_archive_options_on(archives, jobs):
    bomb = archives / "small-bomb.zip"
    [results] = [list(brasquellotherin.scan([bomb], jobs, archives=True, max_member_size=1 << 20))]
    assert [(r.path, r.status) for r in results] == [(f"{bomb}!zeros.bin", "error"), (f"{bomb}!sample.exe", "ok")]
    # Without archives=True an archive is a file like any other.
    [whole] = brasquellotherin.scan([bomb], jobs)
    assert (whole.path, whole.reason.code) == (str(bomb), "no-mz")


@pytest.mark.parametrize("options, error", [
    ({"archives": 1}, TypeError),
    ({"archives": None}, TypeError),
    ({"passwords": ["infected"]}, ValueError),
    ({"max_member_size": 1 << 20}, ValueError),
    ({"archives": True, "passwords": "infected"}, TypeError),
    ({"archives": True, "max_member_size": 0}, ValueError),
])
def test_scan_with_wrong_archive_options_raises(archives, options, error):
    with pytest.raises(error):
        brasquellotherin.scan([archives / "samples.zip"], **options)


def test_without_the_archive_library_reading_archives_says_which_package_is_missing(archives):
    # In a process of its own: the library is looked for once a process, by the first call that reads
    # archives; loading files goes on without it.
    script = """
import sys
import brasquellotherin
for call in (lambda: brasquellotherin.load_archive(sys.argv[1]),
             lambda: brasquellotherin.load_archive_bytes(b"PK"),
             lambda: brasquellotherin.scan([sys.argv[1]], archives=True)):
    try:
        call()
        print("no error")
    except RuntimeError as error:
        print(error)
print(brasquellotherin.load(sys.argv[2]).status)
"""
    environment = dict(os.environ, BRASQ_ARCHIVE_LIBRARY="/nonexistent/libarchive.so.13",
                       PYTHONPATH=os.pathsep.join(sys.path))
    run = subprocess.run([sys.executable, "-c", script, str(archives / "samples.zip"),
                          str(archives / "sample.exe")], env=environment,
                         capture_output=True, text=True, check=True)
    problem = ("archives are read with the archive library /nonexistent/libarchive.so.13, which could not be "
               "loaded (/nonexistent/libarchive.so.13: cannot open shared object file: No such file or directory); "
               "install the Debian package libarchive13")
    assert run.stdout.splitlines() == [f"load_archive(): {problem}", f"load_archive_bytes(): {problem}",
                                       f"scan(): {problem}", "ok"]
