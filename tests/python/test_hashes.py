"""hashes=True: each Result's md5, sha1 and sha256 are those of the bytes it was loaded from (the whole
file, the buffer given to load_bytes, an archive member's own bytes), as hashlib gives them; None when they
were not asked for or could not be read. The records they make are held against the command line's in
test_load.py and test_archives.py."""

import hashlib
import os

import pytest

import brasquellotherin
from conftest import shares_of_slices_another_thread_ran_in

NONE = (None, None, None)


def digests(data):
    return tuple(hashlib.new(name, data).hexdigest() for name in ("md5", "sha1", "sha256"))


def taken(result):
    return result.md5, result.sha1, result.sha256


@pytest.fixture(scope="module")
def files(tmp_path_factory, images):
    """Files whose bytes the load reads in part, in whole, or not at all, by name."""
    folder = tmp_path_factory.mktemp("hashed")
    sample = (images / "sample.exe").read_bytes()
    made = {
        "sample.exe": sample,
        # Beyond what the load reads: the rest is read for the hashes alone, several blocks of it.
        "sample-with-overlay.exe": sample + os.urandom(5 << 20) + b"tail",
        "many-declares.exe": (images / "many-declares.exe").read_bytes(),
        "notes.txt": b"not a program\n",
        "empty.exe": b"",
    }
    for name, data in made.items():
        (folder / name).write_bytes(data)
    return folder, made


def test_a_files_hashes_are_those_of_its_whole_bytes(files):
    folder, made = files
    for name, data in made.items():
        result = brasquellotherin.load(folder / name, hashes=True)
        assert taken(result) == digests(data), name
        assert taken(brasquellotherin.load(folder / name)) == NONE, name
        assert not {"md5", "sha1", "sha256"} & brasquellotherin.load(folder / name).to_dict().keys()
    assert brasquellotherin.load(folder / "sample-with-overlay.exe", hashes=True).status == "ok"
    # Nothing was read: no hashes, and null in the record.
    for unread in (folder / "missing.exe", folder):
        result = brasquellotherin.load(unread, hashes=True)
        assert taken(result) == NONE
        assert {key: result.to_dict()[key] for key in ("md5", "sha1", "sha256")} == dict.fromkeys(
            ("md5", "sha1", "sha256"))


@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="no /proc here")
def test_a_file_whose_size_says_0_but_holds_bytes_has_no_hashes_and_says_why():
    # The files of /proc give their size as 0: hashes of no bytes would be wrong.
    result = brasquellotherin.load("/proc/self/status", hashes=True)
    assert taken(result) == NONE
    assert (result.status, result.reason.code) == ("error", "read-failed")
    assert "as the files of /proc do" in result.reason.detail
    # Without hashes the file is not read whole, and is refused as what it holds.
    assert brasquellotherin.load("/proc/self/status").reason.code == "no-mz"


def test_a_buffers_hashes_are_those_of_the_bytes_given(files):
    _, made = files
    data = made["sample-with-overlay.exe"]
    # A view into a larger buffer: the bytes viewed, not the buffer's.
    framed = bytearray(b"head" + data + b"foot")
    view = memoryview(framed)[4:-4]
    assert taken(brasquellotherin.load_bytes(view, hashes=True)) == digests(data)
    assert taken(brasquellotherin.load_bytes(b"", hashes=True)) == digests(b"")
    assert taken(brasquellotherin.load_bytes(data)) == NONE


def test_a_members_hashes_are_those_of_its_own_bytes(archives):
    names = ["sample.exe", "other.exe", "notes.txt"]
    expected = [digests((archives / name).read_bytes()) for name in names]
    archive = archives / "samples.zip"
    assert [taken(r) for r in brasquellotherin.load_archive(archive, hashes=True)] == expected
    assert [taken(r) for r in brasquellotherin.load_archive_bytes(archive.read_bytes(), hashes=True)] == expected
    assert [taken(r) for r in brasquellotherin.load_archive(archive)] == [NONE] * 3
    # Four archives deep.
    [nested] = brasquellotherin.load_archive(archives / "deep4.zip", hashes=True)
    assert taken(nested) == digests((archives / "sample.exe").read_bytes())
    # A member that could not be read has none, and the readable one beside it its own.
    unread, readable = brasquellotherin.load_archive(archives / "small-bomb.zip", max_member_size=1 << 20,
                                                      hashes=True)
    assert (unread.reason.code, taken(unread)) == ("member-too-large", NONE)
    assert taken(readable) == digests((archives / "sample.exe").read_bytes())
    [locked] = brasquellotherin.load_archive(archives / "secret.zip", hashes=True)
    assert (locked.reason.code, taken(locked)) == ("archive-password", NONE)
    # Content that is no archive: the hashes of all of it.
    [whole] = brasquellotherin.load_archive(archives / "notes.txt", hashes=True)
    assert taken(whole) == digests(b"just notes")


@pytest.mark.parametrize("jobs", [1, 2])
def test_scan_hashes_each_result(archives, files, jobs):
    folder, made = files
    paths = [folder / name for name in made] + [folder / "missing.exe", archives / "samples.zip"]
    expected = [digests(data) for data in made.values()] + [NONE, digests((archives / "samples.zip").read_bytes())]
    assert [taken(r) for r in brasquellotherin.scan(paths, jobs, hashes=True)] == expected
    assert [taken(r) for r in brasquellotherin.scan(paths, jobs)] == [NONE] * len(paths)
    members = [digests((archives / name).read_bytes()) for name in ("sample.exe", "other.exe", "notes.txt")]
    with brasquellotherin.scan(paths, jobs, archives=True, hashes=True) as results:
        assert [taken(r) for r in results] == expected[:-1] + members


@pytest.mark.parametrize("road", ["load", "load_bytes"])
def test_other_threads_run_while_a_large_file_is_hashed(tmp_path, road):
    # 128 MiB of zeros, rejected at its first bytes: nearly all of the call is the hashing.
    zeros = bytes(128 << 20)
    path = tmp_path / "zeros.bin"
    with open(path, "wb") as file:
        file.truncate(len(zeros))
    load = {
        "load": lambda: brasquellotherin.load(path, hashes=True),
        "load_bytes": lambda: brasquellotherin.load_bytes(zeros, hashes=True),
    }[road]
    results = []
    shares = shares_of_slices_another_thread_ran_in(lambda: lambda: results.append(load()))
    assert max(shares) > 0.5, shares
    assert taken(results[0]) == digests(zeros)
