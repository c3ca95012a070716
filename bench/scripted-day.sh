#!/usr/bin/env bash
# A scripted day and week of the app: `wait 1d` and `wait 7d` piped into `tamsio-device app`, each on a
# fresh device (laid out before the clock starts), alternately in one run. The app takes a reading
# every 20 s of device time, with its history and user defaults written each time, so a day is 4,320
# readings. Prints the median wall and CPU time (user + system, of the process and everything it runs)
# of each, and the number of flushes to disk one day makes (strace, when installed).
#
#   bench/scripted-day.sh [RUNS] [TOOL]   RUNS of each (3 unless given); TOOL is build/bin/tamsio-device
#                                         unless given
#   TAMSIO_BENCH_DURABLE=true bench/scripted-day.sh   the same with the device's setting durableWrites
#                                         (flush at every write, as an interactive run does)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
tool=${2:-$(pwd)/build/bin/tamsio-device}
[ -x "$tool" ] || { echo "error: $tool is not built (scripts/build)" >&2; exit 1; }
# On disk, not in memory: a flush to a memory file system costs nothing, and the device's default root
# is on disk too.
folder=$(mktemp -d "$HOME/.cache/tamsio-scripted-day-XXXXXX" 2>/dev/null || mktemp -d /var/tmp/tamsio-scripted-day-XXXXXX)
trap 'rm -rf "$folder"' EXIT

python3 - "$tool" "$folder" "$runs" "${TAMSIO_BENCH_DURABLE:-}" <<'PYTHON'
import os, shutil, statistics, subprocess, sys, time

tool, folder, runs, durable = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
count = 0

def fresh_device():
    global count
    count += 1
    root = os.path.join(folder, f"device-{count}")
    subprocess.run([tool, "--root", root, "init", "--quiet"], check=True, stdout=subprocess.DEVNULL)
    if durable:
        subprocess.run([tool, "--root", root, "device", "set", f"durableWrites={durable}"], check=True)
    return root

def run(script, prefix=()):
    root = fresh_device()
    arguments = [*prefix, tool, "--root", root, "app"]
    start = time.perf_counter()
    process = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    process.stdin.write(script)
    process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"error: {' '.join(arguments)} exited with {os.waitstatus_to_exitcode(status)}")
    shutil.rmtree(root)
    return wall, usage.ru_utime + usage.ru_stime

cases = {"1d": b"wait 1d\nquit\n", "7d": b"wait 7d\nquit\n"}
figures = {name: [] for name in cases}
for _ in range(runs):
    for name, script in cases.items():
        figures[name].append(run(script))
print(f"runs of each: {runs}, durable writes: {durable or 'unset (off in a script)'}")
for name in cases:
    walls = sorted(w for w, _ in figures[name])
    cpu = statistics.median(c for _, c in figures[name])
    print(f"wait {name}: wall median {statistics.median(walls):.1f} s (runs {', '.join(f'{w:.1f}' for w in walls)}),"
          f" cpu {cpu:.1f} s")

if shutil.which("strace"):
    trace = os.path.join(folder, "strace.txt")
    run(b"wait 1d\nquit\n", ("strace", "-f", "-c", "-e", "trace=fsync,fdatasync", "-o", trace))
    calls = [line.split() for line in open(trace) if line.split()[-1:] in (["fsync"], ["fdatasync"])]
    print(f"flushes in one day: {sum(int(fields[3]) for fields in calls) if calls else 0}")
PYTHON
