#!/bin/sh
# `cmake --install` as docs/DEVELOPING.md gives it, into a staging root: everything lands
# under the prefix, and the program started from there in a fresh home lays out ~/Tolmarix
# from its template and opens a year, as the package's does.
# Usage: install_test.sh BUILD_DIR SCENARIO
set -eu
export LC_ALL=C.UTF-8
build=$1
scenario=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr/local >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
prefix="$work/stage/usr/local"
stray=$(cd "$work/stage" && find . -mindepth 1 -maxdepth 2 ! -path ./usr ! -path ./usr/local)
[ -z "$stray" ] || fail "files outside the prefix: $stray"
for f in bin/tolmarix lib/tolmarix/qt/tolmarix-qt.so share/tolmarix/template/.template.sha256 \
         share/tolmarix/template/help/index.html share/applications/tolmarix.desktop \
         share/man/man1/tolmarix.1.gz share/man/en/man1/tolmarix.1.gz share/doc/tolmarix/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "the install lacks $f"
done

# The manual pages: Russian, English beside it; where the terminal has no Cyrillic (the C
# locale formats for the ascii device) the Russian one says in English how to read it.
if command -v groff >/dev/null 2>&1; then
  # A paragraph a line (no wrapping, no spaces stretched), no bold or underline by overstrike.
  page() { zcat "$prefix/share/man/$1" | groff -k -man -T"$2" -rLL=2000n -P-cbou 2>/dev/null; }
  page man1/tolmarix.1.gz utf8 >"$work/ru.txt"
  page man1/tolmarix.1.gz ascii >"$work/ru-ascii.txt"
  page en/man1/tolmarix.1.gz utf8 >"$work/en.txt"
  page en/man1/tolmarix.1.gz ascii >"$work/en-ascii.txt"
  grep -q "лицевые счета работников" "$work/ru.txt" || fail "the Russian page lacks its name line"
  ! grep -q "NOTE" "$work/ru.txt" || fail "the Russian page shows its note in a UTF-8 locale"
  grep -q "LANG=C.UTF-8 man tolmarix" "$work/ru-ascii.txt" || fail "the Russian page says nothing in ascii"
  ! grep -q "spr/" "$work/ru-ascii.txt" || fail "the Russian page shows its dropped text in ascii"
  grep -q "personal accounts of staff" "$work/en.txt" && grep -q "СЗВ.СТАЖ" "$work/en.txt" ||
    fail "the English page lacks its text"
  grep -q "are left out below" "$work/en-ascii.txt" || fail "the English page does not say what ascii leaves out"
  ! grep -q "are left out below" "$work/en.txt" || fail "the English page says words are left out in UTF-8"
else
  echo "install test: groff is not installed: the manual pages are not formatted"
fi

mkdir "$work/home"
cd "$work/home"
HOME="$work/home" "$prefix/bin/tolmarix" --scenario "$scenario" || fail "the scenario failed"
for f in 2025/sps_ls.dbf help/topic10.html spr/STAG.DBF .template.sha256; do
  [ -e "$work/home/Tolmarix/$f" ] || fail "the first start did not lay out $f"
done
echo "install test: the program installed under a prefix lays out its folder and starts"
