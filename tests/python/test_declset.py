"""The declare set hash: the MD5 of the distinct library!function lines, ASCII lowered and sorted by their bytes,
each ending in a newline, checked against hashlib over the names' stored bytes; one set in two orders shares it."""

import hashlib
import subprocess

import brasquellotherin
from conftest import BUILD


def lowered(name):
    return bytes(byte + 32 if 0x41 <= byte <= 0x5A else byte for byte in name)


def declare_set(result):
    """hashlib's MD5 over the lines, made from each declare's stored bytes."""
    lines = sorted({lowered(d.library_bytes + b"!" + d.function_bytes) for d in result.declares})
    return hashlib.md5(b"".join(line + b"\n" for line in lines)).hexdigest()


def test_each_image_has_the_hash_of_its_lines(images):
    seen = 0
    for path in sorted(images.iterdir()):
        result = brasquellotherin.load(path)
        if result.status != "ok" or not result.declares:
            assert result.declset is None, path
            continue
        seen += 1
        assert result.declset == declare_set(result), path
    assert seen > 5


def write_image(path, pairs):
    """An image declaring PAIRS, (library, function), in that order."""
    arguments = [part for pair in pairs for part in pair]
    subprocess.run([BUILD / "tests" / "fixtures" / "brasq-make-fixture", path, "--declares", *arguments], check=True,
                   timeout=60)
    return path


def test_one_set_in_two_orders_shares_the_set_hash_not_the_declare_hash(tmp_path):
    declares = [("kernel32", "VirtualAllocEx"), ("kernel32", "WriteProcessMemory"), ("KERNEL32", "CreateRemoteThread"),
                ("user32", "MessageBoxA")]
    first = write_image(tmp_path / "first.exe", declares)
    second = write_image(tmp_path / "second.exe", declares[::-1] + [("user32", "MESSAGEBOXA")])
    other = write_image(tmp_path / "other.exe", declares[1:])
    loaded = [brasquellotherin.load(path) for path in (first, second, other)]
    with brasquellotherin.scan([first, second, other], jobs=2) as scanned:
        from_workers = list(scanned)
    for results in (loaded, from_workers):
        assert results[0].declset == results[1].declset == declare_set(results[0])
        assert results[0].declhash != results[1].declhash
        assert results[2].declset != results[0].declset
        assert [r.to_dict()["declset"] for r in results] == [r.declset for r in results]
