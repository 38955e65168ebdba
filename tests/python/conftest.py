"""The Python module's tests run against a CMake build tree: BRASQ_BUILD names it. The module is
imported from <build>/python, and the command line and the fixture writers come from the same
tree, so that each result can be held against the command line's record of the same file.

    BRASQ_BUILD=build/native python3 -m pytest tests/python
"""

import json
import os
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

BUILD = Path(os.environ.get("BRASQ_BUILD", "")).resolve()
if not (BUILD / "python" / "brasquellotherin").is_dir():
    pytest.exit("set BRASQ_BUILD to a build tree with the Python module built in it", returncode=4)
sys.path.insert(0, str(BUILD / "python"))

CLI = BUILD / "app" / "brasquellotherin-cli"
SAMPLE_DECLARES = [
    ("GetTickCount", "kernel32.dll"),
    ("MessageBoxA", "user32.dll"),
    ("Sleep", "kernel32.dll"),
    ("RegOpenKeyExA", "advapi32.dll"),
    ("ShellExecuteA", "shell32.dll"),
]


# Slices of a call in which another thread is looked for.
SLICE = 0.02


def share_of_slices_another_thread_ran_in(call):
    """Runs call() while another thread counts, and gives the share of the call's slices in which it counted."""
    slices = set()
    counting = True

    def count():
        while counting:
            slices.add(int(time.monotonic() / SLICE))

    counter = threading.Thread(target=count)
    counter.start()
    while not slices:
        time.sleep(0.001)
    start = time.monotonic()
    call()
    end = time.monotonic()
    counting = False
    counter.join()
    first, last = int(start / SLICE), int(end / SLICE)
    return sum(first <= slice <= last for slice in slices) / (last - first + 1)


def shares_of_slices_another_thread_ran_in(make_call, tries=3):
    """The shares of share_of_slices_another_thread_ran_in(make_call()), tried until one is over a half, at most
    `tries` times. On a busy machine the counter may miss slices for want of a core, never for want of the GIL, so
    one share over a half is enough; make_call gives a new call each time (a new Result: one whose work is done and
    kept would take no time at all)."""
    shares = []
    for _ in range(tries):
        shares.append(share_of_slices_another_thread_ran_in(make_call()))
        if shares[-1] > 0.5:
            break
    return shares


def cli_records(*args):
    """The command line's jsonl records for ARGS (paths, options), parsed, in its order."""
    run = subprocess.run([CLI, "--format", "jsonl", "--jobs", "1", *args], capture_output=True, timeout=120)
    assert run.returncode in (0, 1), run.stderr
    return [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]


@pytest.fixture(scope="session")
def images(tmp_path_factory):
    """A folder with the sample (sample.exe) and one image of each shape that validation and the walk
    tell apart (rejected, damaged, odd names, many rows...)."""
    folder = tmp_path_factory.mktemp("images")
    tools = BUILD / "tests" / "fixtures"
    subprocess.run([tools / "brasq-make-variants", folder], check=True, capture_output=True, timeout=60)
    subprocess.run([tools / "brasq-make-fixture", folder / "sample.exe"], check=True, timeout=60)
    return folder


@pytest.fixture(scope="session")
def sample(images):
    return images / "sample.exe"


@pytest.fixture(scope="session")
def archives(tmp_path_factory, images):
    """A folder with sample.exe, other.exe (an image declaring many functions), notes.txt (no image)
    and the archives made of them."""
    folder = tmp_path_factory.mktemp("archives")
    shutil.copy(images / "sample.exe", folder / "sample.exe")
    shutil.copy(images / "many-declares.exe", folder / "other.exe")
    (folder / "notes.txt").write_bytes(b"just notes")
    make_archives = Path(__file__).resolve().parents[1] / "fixtures" / "make_archives.py"
    subprocess.run([sys.executable, make_archives, folder, "samples.zip", "secret.zip", "deep4.zip", "deep5.zip",
                    "small-bomb.zip", "latin1-name.tar", "cut.zip", "zeros.bin", "zero-member.zip", "overlap.zip",
                    "cut.tar.gz", "cut-trailer.tar.gz", "cut-secret.zip", "altered-names.zip"], check=True, timeout=120)
    return folder


# A local Dask cluster of two worker processes, in a process of its own: its threads stay out of the counts of
# threads that other tests make. It prints the scheduler's address and ends when its input closes.
CLUSTER = """
import sys
import distributed
with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
    print(cluster.scheduler_address, flush=True)
    sys.stdin.read()
"""


@pytest.fixture(scope="session")
def dask_scheduler():
    """The address of the one local Dask cluster that the tests of the Dask example share (a cluster takes
    seconds of processor time to start); its workers import the module of BUILD."""
    cluster = subprocess.Popen([sys.executable, "-c", CLUSTER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               env=dict(os.environ, PYTHONPATH=str(BUILD / "python")), text=True)
    try:
        address = cluster.stdout.readline().strip()
        assert address.startswith("tcp://"), "the local Dask cluster did not start"
        yield address
    finally:
        cluster.stdin.close()
        try:
            cluster.wait(timeout=60)
        except subprocess.TimeoutExpired:
            cluster.kill()
            cluster.wait()


def long_table(folder, rows):
    """A program whose ROWS declares all point into one stored name of 32,766 bytes, row i starting i bytes in: cheap
    to store and to load, but each row is about 64 KB to hash and to write out."""
    path = folder / f"long-table-{rows}.exe"
    subprocess.run([BUILD / "tests" / "fixtures" / "brasq-make-fixture", path, str(rows), "32766"], check=True,
                   timeout=60)
    return path


@pytest.fixture(scope="session")
def long_names(tmp_path_factory):
    """About 130 MB of names to hash: a fraction of a second."""
    return long_table(tmp_path_factory.mktemp("long-names"), 2048)


@pytest.fixture(scope="session")
def huge_table(tmp_path_factory):
    """The most rows a table holds, about 1 GiB of names to hash: seconds."""
    return long_table(tmp_path_factory.mktemp("huge-table"), 32768)


def threads():
    return len(os.listdir("/proc/self/task"))


def settled_threads():
    """The thread count once the threads of earlier tests have ended."""
    for thread in threading.enumerate():
        if thread is not threading.main_thread():
            thread.join(timeout=5)
    count = threads()
    for _ in range(40):
        time.sleep(0.05)
        if threads() == count:
            break
        count = threads()
    return count
