#!/usr/bin/env bash
# Installs a build into a temporary prefix, moves the prefix elsewhere and runs the device from there,
# from a folder outside the tree: the installed copy must need neither the build nor the source tree.
#
#     tests/Install/installed-copy.sh BUILD-FOLDER
#
# The build must be complete (scripts/test builds everything before it runs the tests).
set -euo pipefail
build="$(cd "$1" && pwd -P)"
source="$(cd "$(dirname "$0")/../.." && pwd -P)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tamsio-install-XXXXXX")"
work="$(cd "$work" && pwd -P)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the installed tool with a script on standard input; its output goes to $work/out, its standard
# error to $work/err, the loader's record of what it loaded to $work/loaded.*.
run() {
    local input="$1"
    shift
    rm -f "$work"/loaded.*
    printf '%b' "$input" | LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loaded" "$tool" --root "$root" "$@" \
        >"$work/out" 2>"$work/err" || fail "tamsio-device $* ended with status $?: $(cat "$work/err")"
    # Every library of the process comes from the installed copy (or the device root's links to it)
    # or from the system, never from the build or the source tree.
    local initialised stray
    initialised="$(cat "$work"/loaded.* 2>/dev/null | sed -n 's/.*calling init: //p')"
    grep -Eq "^$prefix/(bin/\.\./)?lib/tamsio/libFoundation\.so$" <<<"$initialised" ||
        fail "the loader's record of tamsio-device $* does not show the installed libFoundation.so"
    stray="$(grep -v -e "^$prefix/" -e "^$root/" -e '^/lib' -e '^/usr/lib' <<<"$initialised" || true)"
    [ -z "$stray" ] || fail "tamsio-device $* loaded libraries from outside the installed copy:"$'\n'"$stray"
}

expect() {
    grep -qF -- "$1" "$work/out" || fail "$2 does not show \"$1\":"$'\n'"$(cat "$work/out")"
}

cmake --install "$build" --prefix "$work/staged" >/dev/null
mkdir "$work/moved" "$work/elsewhere"
mv "$work/staged" "$work/moved/prefix"
prefix="$work/moved/prefix"
tool="$prefix/bin/tamsio-device"
root="$work/root"
cd "$work/elsewhere"

# Run paths: only ones relative to the file itself.
for file in "$tool" "$prefix"/lib/tamsio/*; do
    paths="$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')"
    [ -n "$paths" ] || fail "$file has no run path"
    case "$paths" in *"$build"* | *"$source"*) fail "$file's run path names the build or source tree: $paths" ;; esac
    IFS=: read -ra entries <<<"$paths"
    for entry in "${entries[@]}"; do
        [[ "$entry" == '$ORIGIN'* ]] || fail "$file's run path is not relative to the file: $paths"
    done
done
for unwanted in "$prefix"/bin/*Tests "$prefix"/bin/*Bench* "$prefix"/lib/tamsio/*Probe*; do
    [ ! -e "$unwanted" ] || fail "a test program or bench is installed: $unwanted"
done

"$tool" --version >"$work/out" || fail "--version ended with status $?"
expect "tamsio-device " "--version"
expect "app Tamsio_Ruzuz " "--version"
expect "settings pane tamsioSettings " "--version"

"$tool" --root "$root" init --quiet || fail "init ended with status $?"
for piece in Applications/Tamsio_Ruzuz.app/Tamsio_Ruzuz Library/MobileSubstrate/DynamicLibraries/tamsio.dylib \
    Library/PreferenceBundles/tamsioSettings.bundle/tamsioSettings \
    System/Library/Frameworks/IOKit.framework/IOKit \
    System/Library/PrivateFrameworks/BatteryCenter.framework/BatteryCenter; do
    target="$(readlink -f "$root/$piece")"
    [[ "$target" == "$prefix/lib/tamsio/"* ]] || fail "init put $piece on the device from $target"
done
[ -f "$root/Applications/Tamsio_Ruzuz.app/Info.plist" ] || fail "init did not copy the app's bundle"

run 'snapshot\nquit\n' app --stop-on-error
expect "HOW LONG THE PRESENT CHARGE LASTS" "the app's first page"
run 'set enabled on\nrows\nquit\n' settings --stop-on-error
expect "enabled             = ON" "the settings pane's rows"
run 'battery-event\nsnapshot\nquit\n' springboard --stop-on-error
expect "SpringBoard: loaded tamsio.dylib" "SpringBoard"
expect 'status bar: 57% "57%"' "SpringBoard's status bar"

# Moved after init, the copy leaves the device's links leading to nothing: every command says so and
# how to mend it, and init lays the package out from the new place.
mv "$prefix" "$work/moved/again"
prefix="$work/moved/again"
tool="$prefix/bin/tamsio-device"
printf 'quit\n' | "$tool" --root "$root" springboard >"$work/out" 2>"$work/err" || fail "springboard after a move"
grep -qF 'Run `tamsio-device init` to lay the package out again' "$work/err" ||
    fail "springboard on a device whose package was moved does not say so: $(cat "$work/err")"
"$tool" --root "$root" init --quiet || fail "init after a move ended with status $?"
run 'battery-event\nquit\n' springboard --stop-on-error
expect "SpringBoard: loaded tamsio.dylib" "SpringBoard after init from the moved copy"
[ ! -s "$work/err" ] || fail "SpringBoard after init from the moved copy complains: $(cat "$work/err")"

# Without its share/tamsio the copy refuses to lay out a device rather than take the build's files.
mv "$prefix/share" "$work/share"
status=0
"$tool" --root "$work/other-root" init >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || fail "init of a copy without its share/tamsio succeeded"
grep -qF "share/tamsio/Resources" "$work/err" || fail "init of a copy without its share/tamsio: $(cat "$work/err")"
[ ! -e "$work/other-root" ] || fail "init of a copy without its share/tamsio created the root"
echo "installed copy at $prefix ran init, app, settings and springboard"
