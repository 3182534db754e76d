#!/usr/bin/env bash
# Installing and packaging: `cmake --install` into a fresh prefix puts both
# programs, the README and the example map there, and the installed tool
# works on the installed map; `cpack -G DEB` makes a package that declares
# its Debian dependencies and holds both programs, and the tool unpacked
# from it runs too.
set -euo pipefail
src=${ZORWICK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${ZORWICK_BINARY_DIR:-$src/build}
fail() { echo "[test_install] FAIL: $*" >&2; exit 1; }
for t in cmake cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$t" >/dev/null || fail "$t is not installed"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zorwick-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
for f in bin/zorwick bin/zorwick-tool; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
readme=$prefix/share/doc/zorwick/README.md
demo=$prefix/share/doc/zorwick/examples/demo.fmp
cmp -s "$readme" "$src/README.md" || fail "the README is not installed"
cmp -s "$demo" "$src/examples/demo.fmp" || fail "the example map is not installed"

# The installed tool, started from elsewhere, on the installed map.
cd "$work"
"$prefix/bin/zorwick-tool" --version | grep -q '^zorwick-tool [0-9]' || fail "--version"
"$prefix/bin/zorwick-tool" check "$demo" >/dev/null || fail "check of the installed map"
"$prefix/bin/zorwick-tool" info "$demo" | grep -q '^map: 100 x 60 cells' || fail "info"
"$prefix/bin/zorwick-tool" render "$demo" "$work/demo.png" || fail "render"
[ -s "$work/demo.png" ] || fail "render wrote nothing"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in liballegro4.4 zlib1g libpugixml1v5 libstdc++6 libc6; do
  case "$depends" in *"$lib"*) ;; *) fail "the package does not depend on $lib: $depends" ;; esac
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/zorwick ./usr/bin/zorwick-tool ./usr/share/doc/zorwick/README.md \
  ./usr/share/doc/zorwick/examples/demo.fmp; do
  grep -q " $f\$" <<<"$contents" || fail "the package does not hold $f"
done
dpkg-deb -x "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/zorwick-tool" info "$work/unpacked/usr/share/doc/zorwick/examples/demo.fmp" |
  grep -q '^layers: 0 1$' || fail "the packaged tool does not run"
echo "[test_install] ok"
