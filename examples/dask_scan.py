#!/usr/bin/env python3
"""Lists the declares of many samples on a Dask cluster, as one jsonl file.

    python3 examples/dask_scan.py -o declares.jsonl [--scheduler ADDRESS] [--archives] [--hashes]
                                  [--project] [--capabilities] [--paths-from LIST] [PATH ...]

Each PATH that is a folder stands for its files, walked as the command line's ``--recursive``
walks it (regular files and links to files, links to folders not followed); LIST holds one path a
line (LF or CR LF; empty lines skipped), each walked the same way. The paths are cut into
partitions, each partition is loaded with ``brasquellotherin.scan`` on a worker, and the records
come back to write one jsonl file, sorted by path: each line the same bytes as the command line's
``brasquellotherin-cli --recursive --format jsonl`` writes for that path. With ``--archives``, a path
whose content is an archive gives a record for each member (``ARCHIVE!MEMBER``), as the command
line's ``--archives`` does; with ``--hashes``, each record has the MD5, SHA-1 and SHA-256 of the
file's (or member's) bytes, as the command line's ``--hashes`` writes them; with ``--project``, each
loaded record has its project's facts, as the command line's ``--project`` writes them; with
``--capabilities``, the built-in rules that fire on each loaded record, as the command line's
``--capabilities`` writes them. At the end a line on
standard error counts the records loaded, rejected and failed (with the folders that could not be
read), and the exit status is 1 when any did not load, as the command line's.

Without ``--scheduler`` it starts a ``LocalCluster`` of worker processes on this machine. On a real
cluster, give the scheduler's address: every worker needs the ``brasquellotherin`` wheel installed
and the samples (and LIST) at the same paths as here, on a shared file system. The walk of the
PATH folders runs here; LIST is read by the workers, a block each, so it is never held whole.
"""

import argparse
import collections
import contextlib
import heapq
import json
import os
import sys
import tempfile

import dask.bag
import distributed


def walked(path, unreadable):
    """The paths that the command line's --recursive makes of `path`, in the byte order of names; each
    folder that cannot be read is told and added to the list `unreadable`."""
    if not os.path.isdir(path):
        yield path
        return
    try:
        names = sorted(os.listdir(path), key=os.fsencode)
    except OSError as error:
        print(f"{path}: cannot read the folder: {error.strerror}", file=sys.stderr)
        unreadable.append(path)
        return
    for name in names:
        child = os.path.join(path, name)
        if os.path.islink(child):
            if not os.path.isdir(child):
                yield child
        elif os.path.isdir(child):
            yield from walked(child, unreadable)
        elif os.path.isfile(child):
            yield child


def record_line(result, options):
    """The command line's jsonl line for a result, without its newline."""
    return json.dumps(result.to_dict(project=options.project, capabilities=options.capabilities), ensure_ascii=False,
                      separators=(",", ":"))


def sort_key(line):
    return json.loads(line)["path"], line


RecordOptions = collections.namedtuple("RecordOptions", "archives hashes project capabilities")


def scan_partition(paths, jobs, from_list, options):
    """On a worker: the records of one partition's paths, sorted by path, then a tuple
    ("unreadable", FOLDER) for each folder of its list lines that it could not read. `options` is a
    RecordOptions."""
    import brasquellotherin

    unreadable = []
    if from_list:
        lines = (line.removesuffix("\n").removesuffix("\r") for line in paths)
        paths = (path for line in lines if line for path in walked(line, unreadable))
    results = brasquellotherin.scan(paths, jobs=jobs, archives=options.archives, hashes=options.hashes)
    records = sorted((record_line(result, options) for result in results), key=sort_key)
    return records + [("unreadable", folder) for folder in unreadable]


def partitions(args, unreadable):
    """The bag of record partitions for the given folders, files and list; the PATH folders that
    cannot be read are added to `unreadable`."""
    bags = []
    options = RecordOptions(args.archives, args.hashes, args.project, args.capabilities)
    if args.paths:
        given = [path for operand in args.paths for path in walked(operand, unreadable)]
        if given:
            bags.append(dask.bag.from_sequence(given, partition_size=args.partition_size)
                        .map_partitions(scan_partition, args.jobs, False, options))
    if args.paths_from:
        # Paths are bytes to the system: a line that is not UTF-8 keeps its bytes.
        bags.append(dask.bag.read_text(args.paths_from, blocksize=args.list_block, errors="surrogateescape")
                    .map_partitions(scan_partition, args.jobs, True, options))
    return bags


def write_sorted(futures, out_path, timeout):
    """Waits for every partition, then merges their sorted records into `out_path`, one partition
    in memory at a time. Returns how many records have each status, a folder that could not be read
    counted as an "error", as the command line counts it."""
    distributed.wait(futures, timeout=timeout)
    statuses = collections.Counter()
    with tempfile.TemporaryDirectory() as parts_dir:
        parts = []
        for index, future in enumerate(futures):
            part = os.path.join(parts_dir, f"{index}.jsonl")
            items = future.result()
            with open(part, "w", encoding="utf-8") as out:
                out.writelines(item + "\n" for item in items if isinstance(item, str))
            statuses["error"] += sum(1 for item in items if not isinstance(item, str))
            future.release()
            parts.append(part)
        files = [open(part, encoding="utf-8") for part in parts]
        try:
            with open(out_path, "w", encoding="utf-8") as out:
                for line in heapq.merge(*files, key=lambda line: sort_key(line.rstrip("\n"))):
                    statuses[json.loads(line)["status"]] += 1
                    out.write(line)
        finally:
            for file in files:
                file.close()
    return statuses


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="*", metavar="PATH", help="a sample, or a folder of samples")
    parser.add_argument("--paths-from", metavar="LIST", help="a file of paths, one a line")
    parser.add_argument("-o", "--output", required=True, help="the jsonl file to write")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a Dask scheduler, such as tcp://10.0.0.5:8786")
    parser.add_argument("-a", "--archives", action="store_true",
                        help="load each member of an archive (password: infected), as the command line's --archives")
    parser.add_argument("--hashes", action="store_true",
                        help="add each file's (or member's) MD5, SHA-1 and SHA-256, as the command line's --hashes")
    parser.add_argument("--project", action="store_true",
                        help="add each loaded image's project facts, as the command line's --project")
    parser.add_argument("-c", "--capabilities", action="store_true",
                        help="add what the built-in rules say each file can do, as the command line's --capabilities")
    parser.add_argument("--local-workers", type=int, help="worker processes of the local cluster")
    parser.add_argument("--jobs", type=int, help="scan threads in each partition (default: the processors)")
    parser.add_argument("--partition-size", type=int, default=10_000, help="paths in a partition of the folders")
    parser.add_argument("--list-block", default="4MiB", help="bytes of LIST in a partition")
    parser.add_argument("--timeout", type=float, default=3600, help="seconds to wait for the whole scan")
    args = parser.parse_args()
    if not args.paths and not args.paths_from:
        parser.error("give a PATH or --paths-from LIST")

    cluster = None
    if not args.scheduler:
        cluster = distributed.LocalCluster(n_workers=args.local_workers, threads_per_worker=1, processes=True,
                                           dashboard_address=None)
    unreadable = []
    with cluster or contextlib.nullcontext(), distributed.Client(args.scheduler or cluster, timeout=60) as client:
        futures = [future for bag in partitions(args, unreadable) for future in client.compute(bag.to_delayed())]
        statuses = write_sorted(futures, args.output, args.timeout)
    failed = statuses["error"] + len(unreadable)
    print(f"{statuses['ok']} loaded, {statuses['rejected']} rejected, {failed} failed", file=sys.stderr)
    return 1 if statuses["rejected"] or failed else 0


if __name__ == "__main__":
    sys.exit(main())
