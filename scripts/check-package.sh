#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a
# scratch root and checks what a user and a distribution get: the installed
# herd-term prints the README's example exactly; the desktop entry, the
# AppStream metadata and the manual pages pass their validators; the programs
# carry Debian's hardening and no compiler notes; a second package of the same
# build is the same bytes; lintian, pedantic tags included, finds nothing.
#   scripts/check-package.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/herd-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

rm -f "$build"/herd_*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/herd_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -f "$deb" Depends | grep -q -- '-dev' && { echo "FAIL: the package depends on a -dev package" >&2; exit 1; }
dpkg-deb -f "$deb" Recommends | grep -qw qt6-translations-l10n || { echo "FAIL: the package does not recommend Qt's translations" >&2; exit 1; }

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The README's example: the printf line, then its output indented by four.
readme="$root/README.md"
answers=$(sed -n "s|^    \\$ printf '\\(.*\\)' \\| ./build/herd-term\$|\\1|p" "$readme")
[[ -n $answers ]] || fail "no herd-term example found in the README"
awk '/^    \$ printf .*herd-term$/ { on = 1; next }
     on && /^    / { print substr($0, 5); next }
     on { exit }' "$readme" >"$scratch/expected"
# shellcheck disable=SC2059  # the answers are a printf format, as in the README
printf "$answers" | "$scratch/root/usr/bin/herd-term" >"$scratch/actual" 2>&1 || true
if cmp -s "$scratch/expected" "$scratch/actual"; then
  echo "installed herd-term: the README's example, exactly"
else
  fail "installed herd-term differs from the README's example:"
  diff "$scratch/expected" "$scratch/actual" >&2 || true
fi

if [[ -e $scratch/root/usr/share/applications/herd.desktop ]]; then
  out=$(desktop-file-validate "$scratch/root/usr/share/applications/herd.desktop" 2>&1) || fail "desktop-file-validate: $out"
  [[ -z $out ]] || fail "desktop-file-validate: $out"
  [[ -e $scratch/root/usr/share/icons/hicolor/scalable/apps/herd.svg ]] || fail "no icon"
fi
for page in "$scratch"/root/usr/share/man/man1/*.1.gz; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man $page"
  [[ -z $out ]] || fail "man --warnings $(basename "$page"): $out"
done
[[ -e $scratch/root/usr/share/doc/herd/copyright ]] || fail "no copyright file"
grep -qx 'License: Expat' "$scratch/root/usr/share/doc/herd/copyright" || fail "the copyright file names no Expat licence"
# The browser edition, where the build made it: the page as built.
if [[ -e $build/web/herd.html ]]; then
  cmp -s "$build/web/herd.html" "$scratch/root/usr/share/herd/web/herd.html" ||
    fail "the package holds no /usr/share/herd/web/herd.html as built"
fi

for metainfo in "$scratch"/root/usr/share/metainfo/*.metainfo.xml; do
  [[ -e $metainfo ]] || { [[ ! -e $scratch/root/usr/bin/herd ]] || fail "no AppStream metadata"; continue; }
  if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
  fi
  grep -q '<launchable type="desktop-id">herd.desktop</launchable>' "$metainfo" ||
    fail "the AppStream metadata does not name the desktop entry"
  echo "AppStream metadata: $(basename "$metainfo") valid"
done

for program in "$scratch"/root/usr/bin/*; do
  name=$(basename "$program")
  if readelf -S -W "$program" | grep -q ' \.comment '; then fail "$name keeps its .comment section"; fi
  if command -v hardening-check >/dev/null; then
    # Debian 12's start files carry no CET notes, so no program linked
    # there can show control-flow protection: that one check is left out.
    out=$(hardening-check --nocfprotection "$program" 2>&1) || fail "hardening-check $name: $out"
  fi
done
command -v hardening-check >/dev/null && echo "hardening-check: both programs hardened"

# Every file's time is the changelog's first entry, with or without git
# (a SOURCE_DATE_EPOCH set by the caller wins).
changelog_date=$(sed -n 's/^ -- .*>  //p' "$root/data/changelog" | head -n 1)
want_epoch=${SOURCE_DATE_EPOCH:-$(date -u -d "$changelog_date" +%s)}
other_times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -t --full-time -v -f - |
  awk -v want="$(date -u -d "@$want_epoch" '+%Y-%m-%d %H:%M:%S')" '$4 " " $5 != want' | head -n 3)
if [[ -z $other_times ]]; then
  echo "every file dated $(date -u -d "@$want_epoch" '+%Y-%m-%d %H:%M:%S') UTC"
else
  fail "files not dated from the changelog: $other_times"
fi

# The same build packed again, a moment later: every time in it is the
# changelog's, so the bytes are the same.
sleep 1
mkdir "$scratch/again"
cp "$deb" "$scratch/again/first.deb"
(cd "$build" && cpack -G DEB >"$scratch/cpack-again.log" 2>&1) || { cat "$scratch/cpack-again.log" >&2; exit 1; }
if cmp -s "$deb" "$scratch/again/first.deb"; then
  echo "packed twice: the same bytes"
else
  fail "a second package of the same build differs from the first"
fi

if command -v lintian >/dev/null; then
  lintian -I --pedantic --fail-on error,warning,info,pedantic "$deb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian"; }
  if grep -E '^[EWIPX]: ' "$scratch/lintian.log"; then
    fail "lintian has tags for the package"
  else
    echo "lintian -I --pedantic: no tag"
  fi
fi
[[ $failed -eq 0 ]] && echo "package checks passed"
exit $failed
