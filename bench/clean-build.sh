#!/usr/bin/env bash
# A clean build of everything: configures an empty FOLDER (GCC, RelWithDebInfo, Ninja, no ccache),
# builds every target with JOBS compilers at once and prints the wall and processor time (user + sys
# of the compilers and linkers) with the load average before and after, then the ten slowest steps
# from Ninja's log. Processor time is the figure to compare: wall time follows what else runs.
#
#   bench/clean-build.sh [FOLDER] [JOBS]   FOLDER is a new folder under TMPDIR unless given (it is
#                                          emptied first); JOBS is 4 unless given
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-$(mktemp -d "${TMPDIR:-/tmp}/tamsio-clean-build-XXXXXX")}
jobs=${2:-4}
rm -rf "$folder"
export CCACHE_DISABLE=1
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/time -f '%e s wall, %U s user, %S s sys' -o "$folder/clean-build-time.txt" \
    cmake --build "$folder" -- -j"$jobs" >"$folder/clean-build.log"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(grep -c '^\[' "$folder/clean-build.log") steps: $(cat "$folder/clean-build-time.txt")"
echo "slowest steps (s, under the load above):"
awk 'NR > 1 { printf "%7.1f %s\n", ($2 - $1) / 1000, $4 }' "$folder/.ninja_log" | sort -rn | head -10
echo "build folder: $folder"
