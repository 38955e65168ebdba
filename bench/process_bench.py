#!/usr/bin/env python3
"""The command line as analysts run it, whole processes, against floors measured in the same run:

- start-up: a run over an empty list against a C++ program that links only the C++ runtime
  (brasq-bench-hello); aim at most 1.3;
- the realistic batch (2,000 programs and libraries of 64-512 KiB) at ``--jobs 1 --format jsonl``
  against the I/O floor (open, read 64 KiB, close each path; aim at most 1.5) and against the floor
  that also stats each path first (aim at most 1.2), and with ``--project`` against without it (aim at
  most 1.1);
- ``--jobs 2`` over ten passes of the batch's paths: its speed-up over ``--jobs 1`` as a share of
  what two floors over the list's halves at once gain over one floor over the whole list (this
  machine's two-worker ceiling, printed beside it); aim at least 0.95.

Each figure is the ratio of medians of runs taken in turns, so that a busy spell of the machine
falls on both sides alike.

    process_bench.py BUILD   (a Release tree with brasquellotherin-cli, brasq-bench-images,
                              brasq-bench-hello and brasq-bench-floor built)
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

START_RUNS = 201
BATCH_RUNS = 9
TWO_WORKER_RUNS = 7
TWO_WORKER_PASSES = 10


def timed(commands):
    """Seconds from starting `commands` (all at once, output to /dev/null) until the last has ended.
    posix_spawn costs the measured side less than subprocess does, which would weigh on a start-up."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    running = [os.posix_spawn(command[0], command, os.environ, file_actions=actions) for command in commands]
    for pid, command in zip(running, commands):
        status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
        if status != 0:
            sys.exit(f"process_bench: {command[0]} ended with {status}")
    return time.perf_counter() - start


def paired_medians(runs, repetitions):
    """The median seconds of each entry of `runs` ({name: [command, ...]}), taken in turns
    whose order alternates; one warming turn first."""
    times = {name: [] for name in runs}
    names = list(runs)
    for repetition in range(repetitions + 1):
        for name in names if repetition % 2 else reversed(names):
            seconds = timed(runs[name])
            if repetition > 0:
                times[name].append(seconds)
    return {name: statistics.median(values) for name, values in times.items()}


def report(label, ratio, bound, at_most=True):
    met = ratio <= bound if at_most else ratio >= bound
    aim = f"aim {'at most' if at_most else 'at least'} {bound}"
    print(f"{label}: {ratio:.2f}; {aim}: {'met' if met else f'missed by {abs(ratio - bound):.2f}'}")


def main():
    build = Path(sys.argv[1])
    cli = str(build / "app" / "brasquellotherin-cli")
    hello = str(build / "bench" / "brasq-bench-hello")
    floor = str(build / "bench" / "brasq-bench-floor")
    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        subprocess.run([build / "bench" / "brasq-bench-images", scratch / "images"], check=True,
                       stdout=subprocess.DEVNULL)
        paths = sorted(str(path) for path in (scratch / "images").iterdir())
        empty, batch, passes, first, second = (scratch / name for name in
                                               ("empty", "batch", "passes", "first", "second"))
        empty.write_text("")
        batch.write_text("".join(path + "\n" for path in paths))
        many = paths * TWO_WORKER_PASSES
        passes.write_text("".join(path + "\n" for path in many))
        first.write_text("".join(path + "\n" for path in many[: len(many) // 2]))
        second.write_text("".join(path + "\n" for path in many[len(many) // 2:]))

        start = paired_medians({"cli": [[cli, "--paths-from", str(empty)]], "hello": [[hello]]}, START_RUNS)
        print(f"start-up over an empty list: {start['cli'] * 1e3:.2f} ms, a C++ program linking only "
              f"its runtime {start['hello'] * 1e3:.2f} ms (medians of {START_RUNS})")
        report("start-up/C++ runtime alone", start["cli"] / start["hello"], 1.3)

        run = [cli, "--jobs", "1", "--format", "jsonl", "--paths-from", str(batch)]
        batch_times = paired_medians({"cli": [run], "floor": [[floor, str(batch)]],
                                      "stat floor": [[floor, "--stat", str(batch)]]}, BATCH_RUNS)
        print(f"realistic batch of {len(paths)}: cli --jobs 1 {batch_times['cli'] * 1e3:.1f} ms, floor "
              f"{batch_times['floor'] * 1e3:.1f} ms, floor with a stat {batch_times['stat floor'] * 1e3:.1f} ms "
              f"(medians of {BATCH_RUNS})")
        report("realistic cli --jobs 1/floor", batch_times["cli"] / batch_times["floor"], 1.5)
        report("realistic cli --jobs 1/floor with a stat", batch_times["cli"] / batch_times["stat floor"], 1.2)

        project = paired_medians({"cli": [run], "cli --project": [run[:1] + ["--project"] + run[1:]]}, BATCH_RUNS)
        print(f"realistic batch of {len(paths)}: cli --jobs 1 --project {project['cli --project'] * 1e3:.1f} ms, "
              f"without {project['cli'] * 1e3:.1f} ms (medians of {BATCH_RUNS})")
        report("realistic cli --jobs 1 --project/without", project["cli --project"] / project["cli"], 1.1)

        def jobs(count):
            return [[cli, "--jobs", str(count), "--format", "jsonl", "--paths-from", str(passes)]]

        two = paired_medians({"jobs 1": jobs(1), "jobs 2": jobs(2), "floor": [[floor, str(passes)]],
                              "two floors": [[floor, str(first)], [floor, str(second)]]}, TWO_WORKER_RUNS)
        speed_up = two["jobs 1"] / two["jobs 2"]
        ceiling = two["floor"] / two["two floors"]
        print(f"{len(many)} paths: cli --jobs 2 speed-up {speed_up:.2f}; two floors over the halves at once "
              f"gain {ceiling:.2f} over one over the whole (this machine's two-worker ceiling; load average "
              f"{os.getloadavg()[0]:.2f})")
        report("cli --jobs 2 speed-up/two-worker ceiling (share)", speed_up / ceiling, 0.95, at_most=False)


if __name__ == "__main__":
    main()
