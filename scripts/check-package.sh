#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a
# scratch root and checks what a user gets: the installed herd-term prints the
# README's example exactly, the desktop entry and the manual pages pass their
# validators, and lintian finds no error.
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

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log" >&2; fail "lintian"; }
  grep -E '^[EW]: ' "$scratch/lintian.log" || true
  echo "lintian: no error"
fi
[[ $failed -eq 0 ]] && echo "package checks passed"
exit $failed
