#!/usr/bin/env bash
# The app's start: from `tamsio-device app` to its first snapshot (the scripted start the device's
# users run), next to `tamsio-device --version` (the loader's work for the device tool and little
# else), alternately in one run. Prints the median wall and CPU (user + system, of the process and
# everything it runs) time of each and the ratio of the medians. Beside them it times /bin/true with
# the app's shared libraries preloaded: what loading those libraries costs before the app runs a line
# of its own, so the part of the start that is the app's own work can be told from the loader's.
#
#   bench/app-start.sh [RUNS]     RUNS of each (30 unless given); uses build/bin/tamsio-device
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
tool=$(pwd)/build/bin/tamsio-device
[ -x "$tool" ] || { echo "error: $tool is not built (scripts/build)" >&2; exit 1; }
root=$(mktemp -d "${TMPDIR:-/tmp}/tamsio-app-start-XXXXXX")
trap 'rm -rf "$root"' EXIT
"$tool" --root "$root" init --quiet

# The libraries the installed app loads at start, as the loader resolves them.
app_libraries=$(ldd "$root/Applications/Tamsio_Ruzuz.app/Tamsio_Ruzuz" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | tr '\n' ' ')

python3 - "$tool" "$root" "$runs" "$app_libraries" <<'PYTHON'
import os, statistics, subprocess, sys, time

tool, root, runs, app_libraries = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
cases = {
    "version": ([tool, "--version"], b"", {}),
    "app": ([tool, "--root", root, "app"], b"snapshot\nquit\n", {}),
    "libraries": (["/bin/true"], b"", {"LD_PRELOAD": app_libraries}),
}

def run(arguments, script, environment):
    start = time.perf_counter()
    process = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env={**os.environ, **environment})
    process.stdin.write(script)
    process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"error: {' '.join(arguments)} exited with {process.returncode}")
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime

# One warm-up of each, so the page cache holds every library before anything is timed.
for case in cases.values():
    run(*case)
figures = {name: [] for name in cases}
for _ in range(runs):
    for name, case in cases.items():
        figures[name].append(run(*case))
medians = {name: (statistics.median(w for w, _ in f), statistics.median(c for _, c in f)) for name, f in figures.items()}
print(f"runs of each:                  {runs}")
for name, label in (("version", "tamsio-device --version:    "), ("app", "app start to first snapshot:"),
                    ("libraries", "the app's libraries alone:  ")):
    wall, cpu = medians[name]
    print(f"{label}   wall {wall * 1000:.1f} ms, cpu {cpu * 1000:.1f} ms")
(aw, ac), (vw, vc) = medians["app"], medians["version"]
print(f"ratio app / version:           wall {aw / vw:.2f}x, cpu {ac / vc:.2f}x")
# The app is started by the device tool, so its start holds one start of the tool as well.
(lw, lc) = medians["libraries"]
print(f"least the start can cost:      wall {(vw + lw) / vw:.2f}x, cpu {(vc + lc) / vc:.2f}x"
      " (the tool's start plus loading the app's libraries)")
PYTHON
