#!/usr/bin/env python3
"""The Python module's speed beside the command line's, measured in one run:

- ``scan(paths, jobs=1)`` over the realistic batch (2,000 programs and libraries of 64-512 KiB)
  against ``brasquellotherin-cli --jobs 1 --format jsonl`` of the same paths to /dev/null, the
  two taken in turns; the aim is a ratio of at most 1.5;
- what one ``load()`` call of the sample program costs beyond the C++ load of the same image
  (brasq-bench's load/sample).

    python_bench.py BUILD   (a Release tree with brasq-bench, brasq-bench-images, the module and
                             the command line built)
"""

import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPETITIONS = 5
SAMPLE_LOADS = 20_000


def cpu_seconds():
    """CPU time of this process and of its children that have ended."""
    own = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime


def measured(run):
    """(real seconds, CPU seconds) of one call of `run`."""
    real, cpu = time.perf_counter(), cpu_seconds()
    run()
    return time.perf_counter() - real, cpu_seconds() - cpu


def medians(times):
    return statistics.median(real for real, _ in times), statistics.median(cpu for _, cpu in times)


def scan_against_cli(brasquellotherin, cli, paths):
    def command_line():
        subprocess.run([cli, "--jobs", "1", "--format", "jsonl", "--", *paths], stdout=subprocess.DEVNULL, check=True)

    def scan():
        for result in brasquellotherin.scan(paths, jobs=1):
            assert result.status == "ok", result

    runs = {command_line: [], scan: []}
    for repetition in range(REPETITIONS + 1):
        order = [command_line, scan] if repetition % 2 else [scan, command_line]
        for run in order:
            time_taken = measured(run)
            if repetition > 0:  # the first turn warms the page cache
                runs[run].append(time_taken)
    cli_real, cli_cpu = medians(runs[command_line])
    scan_real, scan_cpu = medians(runs[scan])
    files = len(paths)
    print(f"command line --jobs 1 to /dev/null: {cli_real * 1e3:.0f} ms ({cli_real / files * 1e6:.1f} µs a file), "
          f"CPU {cli_cpu * 1e3:.0f} ms")
    print(f"scan(paths, jobs=1):                {scan_real * 1e3:.0f} ms ({scan_real / files * 1e6:.1f} µs a file), "
          f"CPU {scan_cpu * 1e3:.0f} ms")
    print(f"scan/command line ratio: {scan_real / cli_real:.2f} (real time; {scan_cpu / cli_cpu:.2f} by CPU time; "
          f"aim: at most 1.5)")


def cpp_sample_load(bench, folder):
    """Microseconds of brasq-bench's load/sample, median of its repetitions: (real, CPU)."""
    out = f"{folder}/load-sample.json"
    subprocess.run([bench, "--benchmark_filter=^load/sample/", f"--benchmark_out={out}", "--benchmark_out_format=json"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=600)
    with open(out, encoding="utf-8") as report:
        runs = json.load(report)["benchmarks"]
    median = next(run for run in runs if run.get("aggregate_name") == "median")
    assert median["time_unit"] == "us", median
    return median["real_time"], median["cpu_time"]


def load_overhead(brasquellotherin, bench, folder):
    sample = f"{folder}/sample.exe"

    def loads():
        for _ in range(SAMPLE_LOADS):
            brasquellotherin.load(sample)

    python_real, python_cpu = medians([measured(loads) for _ in range(REPETITIONS)])
    python_real, python_cpu = python_real / SAMPLE_LOADS * 1e6, python_cpu / SAMPLE_LOADS * 1e6
    cpp_real, cpp_cpu = cpp_sample_load(bench, folder)
    print(f"load() of the sample: {python_real:.2f} µs against the C++ load's {cpp_real:.2f} µs: "
          f"overhead {python_real - cpp_real:.2f} µs a call (by CPU time {python_cpu - cpp_cpu:.2f} µs)")


def main():
    build = Path(sys.argv[1]).resolve()
    sys.path.insert(0, str(build / "python"))
    import brasquellotherin

    with tempfile.TemporaryDirectory(prefix="brasq-python-bench-") as folder:
        subprocess.run([build / "bench" / "brasq-bench-images", folder], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([build / "tests" / "fixtures" / "brasq-make-fixture", f"{folder}/sample.exe"], check=True)
        paths = sorted(str(path) for path in Path(folder).glob("realistic*.exe"))
        scan_against_cli(brasquellotherin, build / "app" / "brasquellotherin-cli", paths)
        load_overhead(brasquellotherin, build / "bench" / "brasq-bench", folder)


if __name__ == "__main__":
    main()
