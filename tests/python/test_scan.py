"""scan: input order, lazy reading of the paths, errors in their turn, and its worker threads."""

import gc

import pytest

import brasquellotherin
from conftest import settled_threads, threads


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
