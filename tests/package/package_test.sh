#!/bin/sh
# Builds the .deb, checks its files, version and lintian's verdict, unpacks it into a scratch
# root and runs a scenario with the unpacked program in a fresh home: its first start lays
# out ~/Tolmarix and opens a year.
# Usage: package_test.sh BUILD_DIR SCENARIO
set -eu
# CPack writes the Cyrillic file names of the template only in a UTF-8 locale.
export LC_ALL=C.UTF-8
build=$1
scenario=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
set -- "$work"/pkg/tolmarix_*.deb
[ -f "$1" ] || fail "no tolmarix_*.deb in $work/pkg"
deb=$1

# What apt needs to install it on a fresh machine: the libraries found by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libxml2 libcurl4 libzip4 libisal2 libzstd1 xdg-utils; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

# Nothing but the program, its shared files, the menu entry and its icons; no build or test leftovers.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||; s|/$||' >"$work/list"
stray=$(grep -vE '^(usr|usr/bin|usr/bin/tolmarix|usr/lib|usr/lib/tolmarix|usr/lib/tolmarix/qt|usr/lib/tolmarix/qt/tolmarix-qt\.so|usr/share|usr/share/(tolmarix|applications|icons|doc|man|lintian)(/.*)?)?$' "$work/list" || true)
[ -z "$stray" ] || fail "the package holds files outside its places: $stray"
stray=$(grep -iE 'CMakeFiles|\.o$|\.a$|_test|/tests?/|\.cmake$|/build/' "$work/list" || true)
[ -z "$stray" ] || fail "the package holds build or test files: $stray"

dpkg -x "$deb" "$work/root"
for f in usr/bin/tolmarix usr/lib/tolmarix/qt/tolmarix-qt.so usr/share/applications/tolmarix.desktop \
         usr/share/icons/hicolor/scalable/apps/tolmarix.svg usr/share/icons/hicolor/48x48/apps/tolmarix.png \
         usr/share/tolmarix/template/.template.sha256 usr/share/tolmarix/template/help/index.html \
         usr/share/doc/tolmarix/copyright usr/share/doc/tolmarix/changelog.gz usr/share/man/man1/tolmarix.1.gz \
         usr/share/man/en/man1/tolmarix.1.gz; do
  [ -f "$work/root/$f" ] || fail "the package lacks $f"
done
grep -q '^Exec=tolmarix$' "$work/root/usr/share/applications/tolmarix.desktop" || fail "desktop entry without Exec"

# One version: the package's, the program's own and its changelog's.
version=$(dpkg-deb -f "$deb" Version)
said=$("$work/root/usr/bin/tolmarix" --version)
[ "$said" = "tolmarix $version" ] || fail "the package is $version, the program says: $said"
logged=$(zcat "$work/root/usr/share/doc/tolmarix/changelog.gz" | sed -n '1s/^tolmarix (\(.*\)).*/\1/p')
[ "$logged" = "$version" ] || fail "the package is $version, its changelog says: $logged"
case "$(dpkg-deb -f "$deb" Maintainer)" in
  *@localhost* | *@*.localdomain* | "") fail "the package has no real maintainer address" ;;
esac

# Debian's checks: no error, and every warning either mended or overridden with its reason
# (lintian's scratch files go into this test's folder).
if command -v lintian >/dev/null 2>&1; then
  TMPDIR="$work" lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian refuses the package"; }
  cat "$work/lintian.log"
else
  echo "package test: lintian is not installed (scripts/setup --tests installs it): the lintian check is skipped"
fi

# The windows load from the package's module: with no display, only the display is missing.
nodisplay=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" "$work/root/usr/bin/tolmarix" 2>&1 || true)
case "$nodisplay" in
  "tolmarix: нет экрана для окон программы"*) ;;
  *) fail "the unpacked program does not reach its windows: $nodisplay" ;;
esac

mkdir "$work/home"
cd "$work/home"
HOME="$work/home" "$work/root/usr/bin/tolmarix" --scenario "$scenario" || fail "the scenario failed"
folder="$work/home/Tolmarix"
for f in 2025/sps_ls.dbf help/topic10.html spr/STAG.DBF sps_ls.dbf .template.sha256; do
  [ -e "$folder/$f" ] || fail "the first start did not lay out $f"
done
# The shipped files the program only reads arrived unchanged (tables such as the enterprise
# card are the user's to write once the year is open).
grep -E '  (schemas|help)/|  report/.*\.frf$' "$work/root/usr/share/tolmarix/template/.template.sha256" >"$work/shipped"
[ -s "$work/shipped" ] || fail "the template's record names no schemas, guide or report templates"
(cd "$folder" && sha256sum --quiet -c "$work/shipped") || fail "the laid-out folder differs from the template"
echo "package test: $(basename "$deb") installs and starts"
