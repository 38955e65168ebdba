"""The ``Declare ... Lib`` table of Visual Basic 6 images: the DLL functions a program, ActiveX DLL or
OCX declares for direct calling, read straight from the image's VB project structures.

- ``load(path)`` loads a file, ``load_bytes(data, name)`` an image in memory (bytes, bytearray,
  memoryview, mmap), and ``scan(paths, jobs)`` many paths on worker threads, in input order
  (``archives=True``: each archive's members too).
- ``load_archive(path)`` and ``load_archive_bytes(data, name)`` load each member of an archive (zip,
  7z, tar, compressed files; password ``infected`` by default) from memory, one Result a member.
- Each gives a ``Result``: ``status`` ("ok", "rejected", "error"), ``reason``, ``declares``,
  ``declhash``, ``declset``, ``capabilities`` (the built-in rules that fire on its declares, with
  their ATT&CK ids), ``md5``, ``sha1`` and ``sha256`` (each function's ``hashes=True``: of the file's, member's
  or buffer's bytes), and ``to_dict()``, the command line's ``jsonl`` record.
- ``Rules(paths, builtin=True)`` reads rule files of one's own once; ``.match(result)`` gives the
  capabilities they find, and iterating over it its rules (``Rule``).
- A file that does not load is never an exception; only wrong argument types raise (TypeError), and
  faulty rule files (ValueError).
- ``python3 -m brasquellotherin.validate FILE...`` (the command ``brasquellotherin-validate``) checks
  ``jsonl`` records against their schema; it needs the module ``jsonschema``.

>>> import brasquellotherin
>>> r = brasquellotherin.load("sample.exe")
>>> for d in r.declares:
...     print(d.function, d.library)
>>> for c in r.capabilities:
...     print(c.rule, [a.id for a in c.attack], [d.function for d in c.declares])
"""

from ._native import (Attack, Capability, Component, Declare, Mbc, PeImport, Project, ProjectObject, Reason, Result,
                      Rule, Rules, ScanIterator, __version__, load, load_archive, load_archive_bytes, load_bytes, scan)

__all__ = ["Attack", "Capability", "Component", "Declare", "Mbc", "PeImport", "Project", "ProjectObject", "Reason",
           "Result", "Rule", "Rules", "ScanIterator", "__version__", "load", "load_archive", "load_archive_bytes",
           "load_bytes", "scan"]
