"""load and load_bytes against the command line, and the module's contract at its edges."""

import array
import ast
import base64
import ctypes
import mmap
import os
import re
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import brasquellotherin
from conftest import BUILD, CLI, SAMPLE_DECLARES, cli_records


@pytest.fixture
def odd_paths(tmp_path, sample):
    """Paths that are not images, or not files, or whose names are unusual, with the reason code each
    must give (None: it loads)."""
    (tmp_path / "notes.txt").write_text("not a program\n")
    (tmp_path / "empty.exe").write_bytes(b"")
    os.mkfifo(tmp_path / "pipe")
    (tmp_path / "folder").mkdir()
    # Bytes that are no UTF-8 in a name: the record shows U+FFFD, the Result the name os.fsdecode gives.
    undecodable = Path(os.fsdecode(bytes(tmp_path) + b"/caf\xe9.exe"))
    undecodable.write_bytes(sample.read_bytes())
    # A quote is an ordinary character of a Linux file name: the path is used as given.
    quoted = tmp_path / 'x"y.exe'
    quoted.write_bytes(sample.read_bytes())
    return [
        (tmp_path / "notes.txt", "no-mz"),
        (tmp_path / "empty.exe", "no-mz"),
        (tmp_path / "pipe", "not-a-regular-file"),
        (tmp_path / "folder", "not-a-regular-file"),
        (tmp_path / "missing.exe", "not-found"),
        (undecodable, None),
        (quoted, None),
    ]


def spelled_record(result, record_of_path, hashes):
    """The record that a Result's attributes spell, built without to_dict(), its path as in
    `record_of_path`; with `hashes`, the digests too."""
    record = {key: record_of_path[key] for key in ("path", "path_bytes") if key in record_of_path}
    record.update({
        "status": result.status,
        "declares": [
            {"function": d.function, **({"ordinal": d.ordinal} if d.ordinal is not None else {}), "library": d.library}
            for d in result.declares
        ],
    })
    if result.status == "ok":
        assert (result.message, result.reason) == (None, None)
        record["pe_imports"] = [
            {"library": i.library, "function": i.function, **({"ordinal": i.ordinal} if i.ordinal is not None else {})}
            for i in result.pe_imports
        ]
        record["declhash"] = result.declhash
        record["declset"] = result.declset
    else:
        assert (result.declhash, result.declset) == (None, None)
        record["message"] = result.message
        record["reason"] = {"code": result.reason.code, "detail": result.reason.detail}
    if hashes:
        record.update(md5=result.md5, sha1=result.sha1, sha256=result.sha256)
    else:
        assert (result.md5, result.sha1, result.sha256) == (None, None, None)
    return record


@pytest.mark.parametrize("hashes", [False, True], ids=["", "hashes"])
def test_each_road_gives_the_command_lines_record(images, odd_paths, hashes):
    paths = sorted(images.iterdir()) + [path for path, _ in odd_paths]
    records = cli_records(*["--hashes"] * hashes, "--", *paths)
    assert len(records) == len(paths)
    # Every load is done before any result is looked at: a result must not depend on what the
    # loader holds after its next load.
    loaded = [brasquellotherin.load(path, hashes=hashes) for path in paths]
    from_bytes = [
        brasquellotherin.load_bytes(path.read_bytes(), name=str(path), hashes=hashes) if path.is_file() else None
        for path in paths
    ]
    statuses = set()
    for path, record, result, result_of_bytes in zip(paths, records, loaded, from_bytes):
        statuses.add(record["status"])
        assert result.path == str(path)
        assert result.to_dict() == record, path
        assert spelled_record(result, record, hashes) == record, path
        if result_of_bytes is not None:
            assert result_of_bytes.path == str(path)
            assert result_of_bytes.to_dict() == record, path
            assert result_of_bytes.declares == result.declares
    assert statuses == {"ok", "rejected", "error"}
    # A path whose bytes are no UTF-8 keeps them in the record, beside its text.
    kept_bytes = [base64.b64decode(record["path_bytes"]) for record in records if "path_bytes" in record]
    assert kept_bytes == [os.fsencode(path) for path in paths if path.name == os.fsdecode(b"caf\xe9.exe")]
    expected_codes = {str(path): code for path, code in odd_paths}
    for result in loaded:
        if result.path in expected_codes:
            assert (result.reason and result.reason.code) == expected_codes[result.path], result.path


@pytest.mark.parametrize("as_given", [str, os.fsencode, Path], ids=["str", "bytes", "PathLike"])
def test_a_path_may_be_str_bytes_or_pathlike(sample, as_given):
    result = brasquellotherin.load(as_given(sample))
    assert result.path == str(sample)
    assert [(d.function, d.library) for d in result.declares] == SAMPLE_DECLARES


def test_paths_the_system_cannot_take_are_results(tmp_path):
    for path in ["", str(tmp_path / "a\0b.exe")]:
        result = brasquellotherin.load(path)
        assert (result.status, result.reason.code, result.path) == ("error", "invalid-path", path)


def test_names_keep_the_bytes_stored_in_the_image(images):
    declares = brasquellotherin.load(images / "high-byte-names.exe").declares
    assert [(d.function_bytes, d.library_bytes) for d in declares] == [
        (b"\x80\x81\x9d\xff", b"\xb0\xa1lib.dll"),
        (b"\xe4\xb8\xad", b"dir.x\\lib"),
    ]
    # One character a byte, through Windows-1252; never decoded as UTF-8.
    assert [(d.function, d.library) for d in declares] == [
        ("\u20ac\x81\x9d\xff", "\xb0\xa1lib.dll"),
        ("\xe4\xb8\xad", "dir.x\\lib"),
    ]


def mapped(data):
    with open(os.memfd_create("image"), "w+b") as file:
        file.write(data)
        file.flush()
        return mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)


@pytest.mark.parametrize("wrap", [
    pytest.param(bytes, id="bytes"),
    pytest.param(bytearray, id="bytearray"),
    pytest.param(lambda data: memoryview(bytearray(data)), id="memoryview"),
    pytest.param(mapped, id="mmap"),
    pytest.param(lambda data: array.array("B", data), id="array-of-unsigned-bytes"),
    pytest.param(lambda data: array.array("b", data), id="array-of-signed-bytes"),
    pytest.param(lambda data: (ctypes.c_char * len(data)).from_buffer_copy(data), id="ctypes-chars"),
])
def test_load_bytes_takes_any_buffer(sample, wrap):
    result = brasquellotherin.load_bytes(wrap(sample.read_bytes()))
    assert result.path == "<bytes>"
    assert result.to_dict() == dict(brasquellotherin.load(sample).to_dict(), path="<bytes>")


def test_load_bytes_lets_go_of_the_callers_buffer(sample):
    data = bytearray(sample.read_bytes())
    references = sys.getrefcount(data)
    view = memoryview(data)
    result = brasquellotherin.load_bytes(view, name="in memory")
    view.release()  # BufferError while anything still holds the view's buffer
    data[:] = bytes(len(data))
    data.extend(b"resizable once no buffer is exported")
    assert sys.getrefcount(data) == references
    assert [(d.function, d.library) for d in result.declares] == SAMPLE_DECLARES
    assert result.to_dict() == dict(brasquellotherin.load(sample).to_dict(), path="in memory")


def test_threads_load_at_once(images):
    files = sorted(images.iterdir())
    expected = {path: brasquellotherin.load(path).to_dict() for path in files}
    with ThreadPoolExecutor(4) as pool:
        got = list(pool.map(lambda path: brasquellotherin.load(path).to_dict(), files * 20))
    assert got == [expected[path] for path in files * 20]


@pytest.mark.parametrize("call, error", [
    pytest.param(lambda s: brasquellotherin.load(3), TypeError, id="load-int"),
    pytest.param(lambda s: brasquellotherin.load(None), TypeError, id="load-none"),
    pytest.param(lambda s: brasquellotherin.load(bytearray(bytes(s))), TypeError, id="load-bytearray"),
    pytest.param(lambda s: brasquellotherin.load_bytes(str(s)), TypeError, id="load_bytes-str"),
    pytest.param(lambda s: brasquellotherin.load_bytes(s.read_bytes(), name=b"x"), TypeError, id="load_bytes-name"),
    # Items that are not bytes: an array of objects holds pointers, which must never be read as an image.
    pytest.param(lambda s: brasquellotherin.load_bytes((ctypes.py_object * 64)(*[s] * 64)), TypeError,
                 id="load_bytes-objects"),
    pytest.param(lambda s: brasquellotherin.load_bytes(array.array("I", s.read_bytes()[:4096])), TypeError,
                 id="load_bytes-ints"),
    pytest.param(lambda s: brasquellotherin.load_archive_bytes((ctypes.py_object * 4)(s, s, s, s)), TypeError,
                 id="load_archive_bytes-objects"),
    pytest.param(lambda s: brasquellotherin.scan(3), TypeError, id="scan-int"),
    pytest.param(lambda s: brasquellotherin.scan(str(s)), TypeError, id="scan-one-str"),
    pytest.param(lambda s: brasquellotherin.scan(s), TypeError, id="scan-one-pathlike"),
    pytest.param(lambda s: brasquellotherin.scan([s], jobs=2.0), TypeError, id="jobs-float"),
    pytest.param(lambda s: brasquellotherin.scan([s], jobs="2"), TypeError, id="jobs-str"),
    pytest.param(lambda s: brasquellotherin.scan([s], jobs=0), ValueError, id="jobs-0"),
    pytest.param(lambda s: brasquellotherin.scan([s], jobs=257), ValueError, id="jobs-257"),
    pytest.param(lambda s: brasquellotherin.scan([s], jobs=2**70), ValueError, id="jobs-huge"),
    pytest.param(lambda s: brasquellotherin.Result(), TypeError, id="new-result"),
    # hashes take True or False alone, as the other switches do.
    pytest.param(lambda s: brasquellotherin.load(s, hashes=1), TypeError, id="load-hashes-int"),
    pytest.param(lambda s: brasquellotherin.load(s, True), TypeError, id="load-hashes-positional"),
    pytest.param(lambda s: brasquellotherin.load_bytes(s.read_bytes(), hashes="yes"), TypeError,
                 id="load_bytes-hashes-str"),
    pytest.param(lambda s: brasquellotherin.load_archive(s, hashes=None), TypeError, id="load_archive-hashes-none"),
    pytest.param(lambda s: brasquellotherin.load_archive_bytes(s.read_bytes(), hashes=1), TypeError,
                 id="load_archive_bytes-hashes-int"),
    pytest.param(lambda s: brasquellotherin.scan([s], hashes=1), TypeError, id="scan-hashes-int"),
])
def test_wrong_arguments_raise(sample, call, error):
    with pytest.raises(error):
        call(sample)


def test_results_are_read_only(sample):
    result = brasquellotherin.load(sample)
    reason = brasquellotherin.load(sample.parent / "runtime-missing.exe").reason
    for value, attributes in [
        (result, ["path", "status", "message", "reason", "declares", "declhash", "declset", "md5", "sha1", "sha256"]),
        (result.declares[0], ["function", "library", "function_bytes", "library_bytes"]),
        (reason, ["code", "detail"]),
    ]:
        for attribute in attributes:
            with pytest.raises(AttributeError):
                setattr(value, attribute, None)


def test_repr_shows_what_a_result_holds(images):
    assert repr(brasquellotherin.load(images / "sample.exe")) == (
        f"Result(path={str(images / 'sample.exe')!r}, status='ok', declhash='47f870843fc77a15b32a0bdd843b6342', "
        "declares=[" + ", ".join(f"Declare(function={f!r}, library={l!r})" for f, l in SAMPLE_DECLARES) + "])")
    assert repr(brasquellotherin.load(images / "many-declares.exe")).endswith(
        "Declare(function='Function9', library='lib4.dll'), ... 140 more])")
    rejected = brasquellotherin.load(images / "runtime-missing.exe")
    assert repr(rejected) == (f"Result(path={str(images / 'runtime-missing.exe')!r}, status='rejected', "
                              f"reason=Reason(code='runtime-not-imported', detail={rejected.reason.detail!r}))")


def test_version_is_the_projects():
    project = (Path(__file__).parents[2] / "CMakeLists.txt").read_text()
    assert brasquellotherin.__version__ == re.search(r"project\(\S+ VERSION (\S+)", project)[1]
    assert os.popen(f"'{CLI}' --version").read() == f"brasquellotherin-cli {brasquellotherin.__version__}\n"


def test_the_type_stubs_name_what_the_module_has():
    package = BUILD / "python" / "brasquellotherin"
    assert (package / "py.typed").is_file()
    stub = ast.parse((package / "__init__.pyi").read_text())
    public = lambda names: {name for name in names if not name.startswith("_")}
    functions = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
    classes = {node.name: node for node in stub.body if isinstance(node, ast.ClassDef)}
    assert public(functions) | public(classes) == public(brasquellotherin.__all__)
    for name, node in classes.items():
        members = {item.name for item in node.body if isinstance(item, ast.FunctionDef)}
        assert public(members) == public(dir(getattr(brasquellotherin, name))), name
    # The parameters are those of the signature line that begins each function's docstring.
    for name, node in functions.items():
        signature = getattr(brasquellotherin, name).__doc__.splitlines()[0]
        assert [argument.arg for argument in node.args.args + node.args.kwonlyargs] == re.findall(r"[(,] ?(\w+):", signature), name
