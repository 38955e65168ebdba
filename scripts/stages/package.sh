#!/usr/bin/env bash
# The release packages as a user gets them. package.sh makes both from the trees
# the native and Windows stages built and tested; the .deb is unpacked into a
# scratch root (dpkg -x) and the zip into a folder, and each one's command line
# runs on the sample image, a file that is not an image and a missing path (the
# zip's under Wine, in the Windows stage's prefix): both must give the same
# output, standard error and exit status, byte for byte, in every format. Also
# checked: the .deb's control fields and files (the README and the guides of
# docs/ among them), its licence and changelog, that lintian finds nothing to
# report, that its man page renders, the zip's files, README, guides and
# licence, that both print the CMake version, and that the wheel installs
# offline into a new virtual environment and loads the sample, needing no
# library beside the runtimes but those the Python guide names. The .deb's
# command line and the wheel read archives and rule files, and without the
# archive library (loaded only for archives) say which package to install.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
work=$BUILD_ROOT/package-check
passed=0
failed=0

# check NAME COMMAND...: one recorded check.
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "package: $name: ok"
  else
    failed=$((failed + 1))
    echo "package: $name: FAILED" >&2
  fi
}

fail() {
  echo "package: $1" >&2
  record package "$passed" $((failed + 1))
  exit 1
}

bash "$ROOT/scripts/package.sh" || fail "package.sh failed"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$NATIVE_DIR/CMakeCache.txt")
deb=$BUILD_ROOT/packages/brasquellotherin_${version}_amd64.deb
zip=$BUILD_ROOT/packages/brasquellotherin-${version}-win64.zip

rm -rf "$work"
mkdir -p "$work/root" "$work/zip" "$work/run"
dpkg -x "$deb" "$work/root" || fail "dpkg -x $deb failed"
(cd "$work/zip" && cmake -E tar xf "$zip") || fail "unpacking $zip failed"
linux_cli=$work/root/usr/bin/brasquellotherin-cli
man_page=$work/root/usr/share/man/man1/brasquellotherin-cli.1.gz
doc=$work/root/usr/share/doc/brasquellotherin
windows=$work/zip/brasquellotherin-$version-win64

cmake --build "$NATIVE_DIR" --target brasq-make-fixture >/dev/null || fail "building the fixture builder failed"
"$NATIVE_DIR/tests/fixtures/brasq-make-fixture" "$work/run/sample.exe" || fail "writing the sample failed"
echo "not a program" >"$work/run/notes.txt"
(cd "$work/run" && zip -q sample.zip sample.exe) || fail "zipping the sample failed"
# One rule of our own that the sample's declares fire (it declares Sleep).
mkdir -p "$work/run/rules"
cat >"$work/run/rules/wait.yml" <<'RULE'
rule:
  meta:
    name: wait a while
    namespace: test/wait
    mbc:
      - Anti-Behavioral Analysis::Dynamic Analysis Evasion::Delayed Execution [B0003.003]
  features:
    - api: kernel32.Sleep
RULE

# The control fields carry the CMake version and the project's address.
deb_control() {
  [ "$(dpkg-deb -f "$deb" Package Version Architecture)" = $'Package: brasquellotherin\nVersion: '"$version"$'\nArchitecture: amd64' ] &&
    dpkg-deb -f "$deb" Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$'
}
# Every shared library the program needs comes from a package that the .deb depends on.
deb_depends() {
  local depends library owners
  depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ :].*//')
  [ -n "$depends" ] || return 1
  for library in $(readelf -d "$linux_cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    owners=$(dpkg -S "*/x86_64-linux-gnu/$library" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' | sed 's/^ *//; s/:.*//')
    if ! grep -qxFf <(echo "$depends") <<<"$owners"; then
      echo "package: $library (from ${owners:-no package}) is not among the dependencies: $depends" >&2
      return 1
    fi
  done
}
# The archive library, loaded only by --archives, is recommended, not depended
# on; nothing depends on a YAML library, which is linked in.
deb_recommends() {
  [ "$(dpkg-deb -f "$deb" Recommends)" = libarchive13 ] &&
    ! dpkg-deb -f "$deb" Depends | grep -Eq 'libarchive|yaml'
}
# The optional features work from the package: --archives lists a zip's
# member, --rules matches a rule file; without the archive library --archives
# names the package to install (exit 2) and every other run goes on.
deb_options() {
  local cli=$linux_cli run=$work/run
  [ "$(cd "$run" && "$cli" --archives -f jsonl sample.zip | cut -c1-40)" = '{"path":"sample.zip!sample.exe","archive' ] &&
    (cd "$run" && "$cli" --rules rules -f jsonl sample.exe) | grep -q '"capabilities":\[{"rule":"wait a while"' &&
    [ "$(cd "$run" && BRASQ_ARCHIVE_LIBRARY=/nonexistent/libarchive.so.13 "$cli" --archives sample.zip 2>&1 >/dev/null
         echo "status $?")" = "brasquellotherin-cli: --archives: archives are read with the archive library /nonexistent/libarchive.so.13, which could not be loaded (/nonexistent/libarchive.so.13: cannot open shared object file: No such file or directory); install the Debian package libarchive13
status 2" ] &&
    (cd "$run" && BRASQ_ARCHIVE_LIBRARY=/nonexistent/libarchive.so.13 "$cli" sample.exe >/dev/null)
}
# The README and the guides of the command line and the Python module, as in
# the tree, where the README's links find them.
deb_files() {
  [ -x "$linux_cli" ] && [ -f "$man_page" ] && cmp -s "$doc/README.md" "$ROOT/README.md" || return 1
  local guide
  for guide in command-line python accepted-files; do
    cmp "$doc/docs/$guide.md" "$ROOT/docs/$guide.md" || return 1
  done
}
# The licence in Debian's machine-readable copyright format.
deb_copyright() {
  head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
    grep -qx 'License: Apache-2.0' "$doc/copyright"
}
# The changelog's latest entry is this version.
deb_changelog() {
  [ "$(zcat "$doc/changelog.gz" | head -1)" = "brasquellotherin ($version) unstable; urgency=medium" ]
}
# lintian reports no error and no warning: those it gave were fixed (see
# cmake/packaging.cmake). Its full report stays in the check's folder.
deb_lintian() {
  lintian --no-cfg "$deb" >"$work/lintian.txt" 2>&1
  cat "$work/lintian.txt"
  ! grep -Eq '^[EW]: ' "$work/lintian.txt"
}
# man renders the page without a warning, with its name line, options, its
# own sections, and every reason code of the README's table.
man_renders() {
  local codes
  MANWIDTH=80 man --warnings -P cat -l "$man_page" >"$work/man.txt" 2>"$work/man.err" || return 1
  [ ! -s "$work/man.err" ] && grep -Eq '^ +brasquellotherin-cli +- ' "$work/man.txt" &&
    grep -q -- '--version' "$work/man.txt" && grep -qx 'REASON CODES' "$work/man.txt" &&
    grep -qx 'EXAMPLES' "$work/man.txt" && grep -qx 'SEE ALSO' "$work/man.txt" || return 1
  codes=$(sed -n 's/^| `\([a-z0-9-]*\)` | \([a-z]*\) |.*/       \1 (\2)/p' "$ROOT/README.md")
  [ -n "$codes" ] && ! grep -vxFf "$work/man.txt" <<<"$codes"
}
# windows_text FILE SOURCE: FILE of the zip is SOURCE as Windows text: a
# byte-order mark, CR LF everywhere, the same text.
windows_text() {
  local file=$windows/$1 source=$ROOT/$2
  [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
    awk '!/\r$/ { bare = 1 } END { exit bare }' "$file" &&
    tail -c +4 "$file" | tr -d '\r' | cmp -s - "$source" ||
    { echo "package: $1 is not $2 as Windows text" >&2; return 1; }
}
# Both programs; the README, the guides of the programs (with the window's
# picture), the licence and the third-party notices.
zip_files() {
  [ -f "$windows/Brasquellotherin.exe" ] && [ -f "$windows/brasquellotherin-cli.exe" ] &&
    windows_text README.txt README.md &&
    windows_text docs/command-line.txt docs/command-line.md &&
    windows_text docs/window.txt docs/window.md &&
    windows_text docs/accepted-files.txt docs/accepted-files.md &&
    cmp "$windows/docs/window.png" "$ROOT/docs/window.png" &&
    windows_text LICENSE.txt LICENSE &&
    windows_text THIRD-PARTY-NOTICES.txt cmake/windows-third-party-notices.txt
}
# The wheel installs from its file alone into a new virtual environment of the
# Python it was built for, and lists the sample's five declares.
wheel_installs() {
  local python venv=$work/venv
  python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$NATIVE_DIR/CMakeCache.txt")
  "$python" -m venv "$venv" &&
    "$venv/bin/pip" install -q --disable-pip-version-check --no-index "$BUILD_ROOT"/packages/brasquellotherin-*.whl &&
    [ "$(cd "$work/run" && "$venv/bin/python" -c 'import brasquellotherin as b; r = b.load("sample.exe")
print(b.__version__, r.status, *(d.function for d in r.declares))')" = \
      "$version ok GetTickCount MessageBoxA Sleep RegOpenKeyExA ShellExecuteA" ]
}
# The wheel's optional features: load_archive and Rules(paths=...); without the
# archive library load_archive raises, naming the package to install.
wheel_options() {
  local python=$work/venv/bin/python
  [ "$(cd "$work/run" && "$python" -c 'import brasquellotherin as b
print(*(r.path for r in b.load_archive("sample.zip")))
print(*(c.rule for c in b.Rules("rules", builtin=False).match(b.load("sample.exe"))))')" = \
    $'sample.zip!sample.exe\nwait a while' ] &&
    (cd "$work/run" && BRASQ_ARCHIVE_LIBRARY=/nonexistent/libarchive.so.13 "$python" -c 'import brasquellotherin as b
try:
    b.load_archive("sample.zip")
except RuntimeError as error:
    assert "install the Debian package libarchive13" in str(error), error
else:
    raise SystemExit("load_archive read an archive without its library")
assert b.load("sample.exe").status == "ok"')
}
# The Debian packages the wheel's module needs beside the C and C++ runtimes:
# pip cannot install them, so the Python guide names each one.
wheel_libraries() {
  local module needed package
  module=$(echo "$work"/venv/lib/python3*/site-packages/brasquellotherin/_native*.so)
  [ -f "$module" ] || return 1
  needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | while read -r library; do
    dpkg -S "*/x86_64-linux-gnu/$library" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' | sed 's/^ *//; s/:.*//'
  done | sort -u | grep -vxE 'libc6|libgcc-s1|libstdc\+\+6')
  [ "$(echo $needed)" = "libmd0 libyaml-cpp0.7" ] ||
    { echo "package: the wheel's module needs $(echo $needed); docs/python.md and this check name others" >&2; return 1; }
  for package in $needed; do
    grep -qF "\`$package\`" "$ROOT/docs/python.md" || { echo "package: docs/python.md does not name $package" >&2; return 1; }
  done
}
check deb-control deb_control
check deb-depends deb_depends
check deb-recommends deb_recommends
check deb-options deb_options
check deb-files deb_files
check deb-copyright deb_copyright
check deb-changelog deb_changelog
check deb-lintian deb_lintian
check man-page man_renders
check zip-files zip_files
check wheel-installs wheel_installs
check wheel-options wheel_options
check wheel-libraries wheel_libraries

# The zip's command line under Wine needs no display; one server for all runs.
export WINEPREFIX=$WINDOWS_DIR/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINDOWS_DIR"
trap 'timeout 30 wineserver -k >/dev/null 2>&1' EXIT
timeout 60 wineserver -p
timeout 120 wineboot </dev/null >/dev/null 2>&1

# run SIDE NAME ARGUMENTS...: runs the command line of the .deb (linux) or the
# zip (windows) in the run folder; keeps its output, errors and exit status.
run() {
  local side=$1 name=$2
  shift 2
  local program=("$linux_cli")
  [ "$side" = windows ] && program=(wine "$windows/brasquellotherin-cli.exe")
  (cd "$work/run" && timeout 60 "${program[@]}" "$@" </dev/null >"$side.$name.out" 2>"$side.$name.err"
   echo $? >"$side.$name.status")
}
same_run() {
  local name=$1
  cmp "$work/run/linux.$name.out" "$work/run/windows.$name.out" &&
    cmp "$work/run/linux.$name.err" "$work/run/windows.$name.err" &&
    cmp "$work/run/linux.$name.status" "$work/run/windows.$name.status"
}
prints_version() { [ "$(cat "$work/run/$1.version.out")" = "brasquellotherin-cli $version" ]; }

for side in linux windows; do
  run "$side" version --version
  check "$side-version" prints_version "$side"
  for format in text jsonl csv; do
    run "$side" "$format" --format "$format" sample.exe notes.txt missing.exe
  done
done
# The sample loads with rows, so that equal output means equal rows.
check sample-rows grep -q '^{"path":"sample.exe","status":"ok","declares":\[{"function":' "$work/run/linux.jsonl.out"
for format in text jsonl csv; do
  check "same-$format" same_run "$format"
done
# A rule file compiled by the Linux program is read by the Windows one, which
# reads no YAML, to the same records.
(cd "$work/run" && "$linux_cli" --compile-rules wait.rules --rules rules) || fail "compiling the rule failed"
for side in linux windows; do
  run "$side" compiled-rules --rules wait.rules -f jsonl sample.exe
done
check compiled-rules-fire grep -q '"capabilities":\[{"rule":"wait a while"' "$work/run/linux.compiled-rules.out"
check same-compiled-rules same_run compiled-rules

# What a user needs beside the programs. The .deb carries what the guides
# point to, as in the tree: the guide to capabilities, each built-in rule (no
# other file), the Dask example, the record schema (in the package's data
# folder, linked from the guides' folder) and the validator.
deb_user_files() {
  local rule data=$work/root/usr/share/brasquellotherin
  cmp "$doc/docs/rules.md" "$ROOT/docs/rules.md" && cmp "$doc/examples/dask_scan.py" "$ROOT/examples/dask_scan.py" &&
    cmp "$data/record.schema.json" "$ROOT/docs/record.schema.json" &&
    [ "$(readlink -f "$doc/docs/record.schema.json")" = "$(readlink -f "$data/record.schema.json")" ] &&
    cmp "$data/validate.py" "$ROOT/python/brasquellotherin/validate.py" &&
    [ "$(readlink -f "$work/root/usr/bin/brasquellotherin-validate")" = "$(readlink -f "$data/validate.py")" ] &&
    [ -x "$data/validate.py" ] || return 1
  [ "$(cd "$doc/rules" && ls)" = "$(cd "$ROOT/rules" && ls ./*.yml | sed 's|^\./||')" ] || return 1
  for rule in "$ROOT"/rules/*.yml; do
    cmp "$rule" "$doc/rules/${rule##*/}" || return 1
  done
}
# validates COMMAND... -- FILE...: COMMAND checks records it is given: the
# .deb's run output and the --hashes -c one pass (nothing on standard output,
# a line that sums up); the same with a record that is not one fails, naming
# that line.
validates() {
  local command=() files=() count
  while [ "$1" != -- ]; do command+=("$1"); shift; done
  shift
  files=("$@")
  count=$(cd "$work/run" && cat "${files[@]}" | wc -l)
  [ "$count" -ge 6 ] || return 1
  (cd "$work/run" && "${command[@]}" "${files[@]}" >validate.out 2>validate.err) &&
    [ ! -s "$work/run/validate.out" ] &&
    grep -Eqx "[a-z.-]+: $count records in ${#files[@]} files: all valid" "$work/run/validate.err" ||
    { cat "$work/run/validate.out" "$work/run/validate.err" >&2; return 1; }
  (cd "$work/run" && cat "${files[@]}") >"$work/run/invalid.jsonl"
  echo '{"path":"a.exe","status":"fine","declares":[]}' >>"$work/run/invalid.jsonl"
  (cd "$work/run" && "${command[@]}" invalid.jsonl >validate.out 2>validate.err)
  [ $? -eq 1 ] && grep -q "^invalid.jsonl:$((count + 1)): status: 'fine' is not one of" "$work/run/validate.out" &&
    [ "$(wc -l <"$work/run/validate.out")" -eq 1 ] &&
    grep -Eqx "[a-z.-]+: $((count + 1)) records in 1 file: 1 invalid" "$work/run/validate.err" ||
    { cat "$work/run/validate.out" "$work/run/validate.err" >&2; return 1; }
}
# The .deb's validator, on Debian's Python with the package it depends on,
# and its man page.
deb_validator() {
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -qx ' *python3-jsonschema (>= 4)' &&
    validates "$work/root/usr/bin/brasquellotherin-validate" -- linux.jsonl.out linux.checked.out &&
    MANWIDTH=80 man --warnings -P cat -l "$work/root/usr/share/man/man1/brasquellotherin-validate.1.gz" \
      >"$work/validate-man.txt" 2>"$work/validate-man.err" &&
    [ ! -s "$work/validate-man.err" ] && grep -Eq '^ +brasquellotherin-validate +- ' "$work/validate-man.txt" &&
    grep -qx 'SEE ALSO' "$work/validate-man.txt"
}
# The wheel's validator, with its schema, in a virtual environment made with
# --system-site-packages as the README says (which sees Debian's
# python3-jsonschema), as a command and as a module; in the plain one it says
# what it is missing.
wheel_validator() {
  local python venv=$work/venv-system
  python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$NATIVE_DIR/CMakeCache.txt")
  "$python" -m venv --system-site-packages "$venv" &&
    "$venv/bin/pip" install -q --disable-pip-version-check --no-index "$BUILD_ROOT"/packages/brasquellotherin-*.whl &&
    cmp "$(echo "$venv"/lib/python3*/site-packages/brasquellotherin/record.schema.json)" "$ROOT/docs/record.schema.json" &&
    validates "$venv/bin/brasquellotherin-validate" -- linux.jsonl.out linux.checked.out &&
    validates "$venv/bin/python" -m brasquellotherin.validate -- linux.jsonl.out linux.checked.out || return 1
  (cd "$work/run" && "$work/venv/bin/brasquellotherin-validate" linux.jsonl.out >validate.out 2>validate.err)
  [ $? -eq 2 ] && [ ! -s "$work/run/validate.out" ] && grep -q 'python3-jsonschema' "$work/run/validate.err" &&
    grep -q -- '--system-site-packages' "$work/run/validate.err"
}
run linux checked --format jsonl --hashes --capabilities sample.exe notes.txt missing.exe
check deb-user-files deb_user_files
check deb-validator deb_validator
check wheel-validator wheel_validator

record package "$passed" "$failed"
[ "$failed" -eq 0 ]
