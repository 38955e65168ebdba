import os
from collections.abc import Iterable, Iterator
from types import TracebackType
from typing import Any, Literal, final

from _typeshed import ReadableBuffer

__version__: str

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]

@final
class Declare:
    """One function the image declares for direct calling (a ``Declare ... Lib`` statement)."""

    @property
    def function(self) -> str: ...
    @property
    def library(self) -> str: ...
    @property
    def function_bytes(self) -> bytes: ...
    @property
    def library_bytes(self) -> bytes: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class Reason:
    """Why a file did not load: a stable code and an English sentence."""

    @property
    def code(self) -> str: ...
    @property
    def detail(self) -> str: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class Capability:
    """A rule that fired on a Result's declares: what they say the program can do."""

    @property
    def rule(self) -> str: ...
    @property
    def namespace(self) -> str: ...
    @property
    def attack(self) -> list[str]: ...
    @property
    def mbc(self) -> list[str]: ...
    @property
    def declares(self) -> list[Declare]: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class Result:
    """What one load came to: the file's status, why it did not load, and the functions it declares."""

    @property
    def path(self) -> str: ...
    @property
    def status(self) -> Literal["ok", "rejected", "error"]: ...
    @property
    def message(self) -> str | None: ...
    @property
    def reason(self) -> Reason | None: ...
    @property
    def declares(self) -> list[Declare]: ...
    @property
    def declhash(self) -> str | None: ...
    @property
    def capabilities(self) -> list[Capability]: ...
    def to_dict(self, *, capabilities: bool = False) -> dict[str, Any]: ...

@final
class Rules:
    """A capability rule set read and checked once, from rule files beside the built-in rules or instead of them."""

    def __init__(self, paths: _Path | Iterable[_Path] | None = None, *, builtin: bool = True) -> None: ...
    def match(self, result: Result) -> list[Capability]: ...
    def __len__(self) -> int: ...

@final
class ScanIterator(Iterator[Result]):
    """The results of scan(), in the order of its paths; closing it stops its workers at once."""

    def __iter__(self) -> ScanIterator: ...
    def __next__(self) -> Result: ...
    def close(self) -> None: ...
    def __enter__(self) -> ScanIterator: ...
    def __exit__(self, exc_type: type[BaseException] | None, exc: BaseException | None,
                 traceback: TracebackType | None) -> None: ...

def load(path: _Path) -> Result:
    """Loads the file at ``path``, used exactly as given; a file that does not load is a Result, never an exception."""

def load_bytes(data: ReadableBuffer, name: str = "<bytes>") -> Result:
    """Loads an image held in memory (a buffer of bytes), read in place without a copy and only during the call."""

def load_archive(path: _Path, *, passwords: Iterable[str] | None = None,
                 max_member_size: int | None = None) -> list[Result]:
    """Loads each member of the archive at ``path`` from memory, one Result a member (``ARCHIVE!MEMBER``)."""

def load_archive_bytes(data: ReadableBuffer, name: str = "<bytes>", *, passwords: Iterable[str] | None = None,
                       max_member_size: int | None = None) -> list[Result]:
    """Loads each member of an archive held in memory, one Result a member (``NAME!MEMBER``)."""

def scan(paths: Iterable[_Path], jobs: int | None = None, *, archives: bool = False,
         passwords: Iterable[str] | None = None, max_member_size: int | None = None) -> ScanIterator:
    """Loads each path on ``jobs`` worker threads and yields the Results in input order (with ``archives=True``
    one a member of each archive, as ``load_archive`` gives them); use it in ``with``."""
