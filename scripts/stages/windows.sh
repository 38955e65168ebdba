#!/usr/bin/env bash
# The Windows tree, cross-compiled with mingw-w64 and tested under Wine on a
# virtual X display with the ANSI code page 936: the unit tests and the real
# window's tests through CTest, then one end-to-end run of Brasquellotherin.exe
# driven from a second process, with a screenshot, and the fill-and-sort timing.
# The package stage makes the zip from this tree.
# Everything it starts it stops again; every wait has a limit.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
dir=$WINDOWS_DIR
mkdir -p "$dir"

# GetACP() is 936 only when the glibc locale exists.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  localedef -i zh_CN -c -f UTF-8 zh_CN.UTF-8 || echo "windows: could not generate the zh_CN.UTF-8 locale" >&2
fi

xvfb_pid=
display_file=$(mktemp)
export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_all() {
  # wineserver -k ends every Wine process of the prefix, the program included.
  timeout 30 wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -f "$display_file"
}
trap stop_all EXIT

configure windows || { record windows 0 1; exit 1; }
cmake --build "$dir" -j "$JOBS" || { record windows 0 1; exit 1; }

# A free display: Xvfb picks the number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "windows: Xvfb did not start" >&2; record windows 0 1; exit 1; }
export DISPLAY=:$(head -1 "$display_file")

# The prefix, made as a Chinese system (code page 936, fonts that link to a
# CJK font). Windows open in Wine's virtual desktop, which draws caption bars
# for the screenshot and spares each closing window the wait for a window
# manager that is not there. The virtual desktop draws the caption buttons with
# glyphs of Wine's Marlett font (letters such as "0 1 r" without it). Debian's
# Wine does not look in the folder where fonts-wine puts its fonts, so the
# prefix gets its own copy. The server ends once the prefix is made, so that
# the registry is on disk.
make_prefix() {
  timeout 120 wineboot --init </dev/null >/dev/null 2>&1
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" ||
    echo "windows: no Marlett font; the screenshot's caption buttons show as letters" >&2
  LC_ALL=C timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  LC_ALL=C timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x500 /f >/dev/null 2>&1
  timeout 120 wineserver -w || timeout 30 wineserver -k
}
# Made once and kept in build/wine-template with what made it (Wine's version
# and make_prefix itself); each run starts from a copy of it, so that what one run's tests leave in the
# registry never reaches the next.
export LC_ALL=zh_CN.UTF-8
template=$BUILD_ROOT/wine-template
recipe="$(wine --version) $(declare -f make_prefix | sha256sum | cut -c1-16)"
if [ ! -d "$template" ] || [ "$(cat "$template.made" 2>/dev/null)" != "$recipe" ]; then
  rm -rf "$template" "$template.made"
  (export WINEPREFIX=$template; make_prefix)
  [ -f "$template/system.reg" ] || { echo "windows: wineboot made no prefix" >&2; record windows 0 1; exit 1; }
  echo "$recipe" >"$template.made"
fi
rm -rf "$WINEPREFIX"
cp -a "$template" "$WINEPREFIX"
# One persistent server for the whole run. Started apart from the tests,
# Wine's background processes do not hold on to a test's output pipe (which
# would keep CTest waiting).
timeout 60 wineserver -p
timeout 120 wineboot </dev/null >/dev/null 2>&1

status=0
# The unit tests run beside one another and beside the real window's tests,
# which take turns on the display (their RESOURCE_LOCK).
run_ctest windows "$dir" --timeout 120 -j "$JOBS" || status=1

# The Windows command line many times over paths of each kind at --jobs 2, 3
# and 8, each run with a time limit: lost wake-ups between its threads showed
# only here, as runs that never ended.
if bash "$ROOT/scripts/stress-workers.sh" 210 "$dir/stress" "$dir/tests/fixtures/brasq-make-fixture.exe" \
  "$dir/app/brasquellotherin-cli.exe" wine; then
  record windows-stress 1 0
else
  record windows-stress 0 1
  status=1
fi

# End to end: the program as a user starts it, driven from a second process.
e2e_log=$dir/e2e.log
(cd "$dir" && timeout 180 wine app/Brasquellotherin.exe </dev/null >"$dir/program.log" 2>&1 &)
if timeout 120 wine "$dir/tests/wine/brasq_e2e_driver.exe" drive </dev/null >"$e2e_log" 2>&1; then
  cat "$e2e_log"
  read -r left top width height < <(sed -n 's/^WINDOW //p' "$e2e_log" | tr -d '\r')
  if import -window root -crop "${width}x${height}+${left}+${top}" +repage "$dir/window.png"; then
    echo "windows: screenshot $dir/window.png"
  fi
  timeout 60 wine "$dir/tests/wine/brasq_e2e_driver.exe" close </dev/null >/dev/null 2>&1
  record windows-e2e 1 0
else
  cat "$e2e_log"
  record windows-e2e 0 1
  status=1
fi

# A measurement, not a test: it prints the figure and records nothing.
timeout 120 wine "$dir/tests/wine/fill_sort_timing.exe" </dev/null 2>/dev/null | tee "$dir/fill_sort_timing.txt"
exit $status
