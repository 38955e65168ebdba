"""Long work seen from the rest of the program: other threads run while a huge table is hashed, a scan ended early
does not wait for the hashes its workers hold, and a signal during next() is raised at once.

The tables hash for a fraction of a second (long_names) or for seconds (huge_table); each bound below is a few
times what the work takes when it is right, and well below what it takes when it is wrong."""

import signal
import threading
import time

import pytest

import brasquellotherin
from conftest import settled_threads, shares_of_slices_another_thread_ran_in, threads

@pytest.mark.parametrize("work", [lambda result: result.declhash, lambda result: result.to_dict()],
                         ids=["declhash", "to_dict"])
def test_other_threads_run_while_a_huge_table_is_hashed(long_names, work):
    # A new Result: the hash is worked out on first use. Held with the GIL, the counter runs in none of the slices
    # but the first and last; to_dict's parse into Python objects (a fifth of it) holds the GIL.
    def make_call():
        result = brasquellotherin.load(long_names)
        return lambda: work(result)

    shares = shares_of_slices_another_thread_ran_in(make_call)
    assert max(shares) > 0.5, shares


class Abandoned(Exception):
    pass


# Each starts a scan, takes the first result (the paths after it are sent to the workers while it is hashed), then
# ends the scan while the workers hash huge tables; each gives the moment the ending began.
def closed(paths):
    results = brasquellotherin.scan(paths, jobs=2)
    next(results)
    start = time.monotonic()
    results.close()
    return start


def left(paths):
    with brasquellotherin.scan(paths, jobs=2) as results:
        next(results)
        start = time.monotonic()
    return start


def let_go(paths):
    results = brasquellotherin.scan(paths, jobs=2)
    next(results)
    start = time.monotonic()
    del results
    return start


def raised_in_the_loop(paths):
    try:
        for _ in brasquellotherin.scan(paths, jobs=2):
            start = time.monotonic()
            raise Abandoned
    except Abandoned:
        return start


@pytest.mark.parametrize("end", [closed, left, let_go, raised_in_the_loop])
def test_a_scan_ended_early_does_not_wait_for_the_hashes_in_hand(long_names, huge_table, end):
    before = settled_threads()
    start = end([long_names] + [huge_table] * 8)
    assert time.monotonic() - start < 0.5
    # No worker is left behind (a thread of an earlier test may end meanwhile).
    assert threads() <= before


def raise_time_out(signum, frame):
    raise TimeoutError("the consumer's own time-out")


@pytest.mark.parametrize("signum, handler, error", [
    pytest.param(signal.SIGINT, signal.default_int_handler, KeyboardInterrupt, id="ctrl-c"),
    pytest.param(signal.SIGALRM, raise_time_out, TimeoutError, id="handler-raises"),
])
def test_a_signal_during_next_is_raised_at_once(huge_table, signum, handler, error):
    main = threading.get_ident()
    sent = []

    def send():
        sent.append(time.monotonic())
        signal.pthread_kill(main, signum)

    previous = signal.signal(signum, handler)
    # The first result waits for a hash of seconds.
    results = brasquellotherin.scan([huge_table] * 4, jobs=2)
    timer = threading.Timer(0.2, send)
    try:
        timer.start()
        with pytest.raises(error):
            next(results)
        assert time.monotonic() - sent[0] < 0.5
    finally:
        timer.cancel()
        timer.join()
        results.close()
        signal.signal(signum, previous)
