#!/bin/sh
# The Debian packages as a user has them: installed with apt-get, the
# README's first example run by the installed programs and the module's
# example (examples/from_python.py) by Debian's /usr/bin/python3 with the
# installed module, each in a scratch folder outside the sources; their
# files and console the same bytes as those of the tested build's programs
# and module; then the packages removed again.
#
#   tests/deb_install.sh BUILD_DIR KAVOR_DEB PYTHON3_KAVOR_DEB
#
# BUILD_DIR is the tested build: kavor, kavor-mesh, kavor-plot and
# python/kavor.*.so. As root, on a machine where the packages may come and
# go (CI's): a kavor or python3-kavor there before is removed first. When a
# step fails the packages are removed all the same, and the failure stands.
set -eu
fail() {
  echo "deb_install: $*" >&2
  exit 1
}
if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR KAVOR_DEB PYTHON3_KAVOR_DEB" >&2
  exit 2
fi
[ "$(id -u)" = 0 ] || fail "it installs packages: run it as root"
src=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(cd "$1" && pwd -P)
kavor_deb=$(cd "$(dirname "$2")" && pwd -P)/$(basename "$2")
python_deb=$(cd "$(dirname "$3")" && pwd -P)/$(basename "$3")
for p in kavor kavor-mesh kavor-plot; do
  [ -x "$build/$p" ] || fail "no $build/$p"
done
set -- "$build"/python/kavor.*.so
built_module=$1
[ -f "$built_module" ] || fail "no module kavor in $build/python"

work=$(mktemp -d /tmp/kavor-deb.XXXXXX)
case "$work/" in
  "$src"/*) fail "the scratch folder $work is inside the sources" ;;
esac
installed=
apt() {
  # waits for the package database when another apt or dpkg holds it
  log=$1
  shift
  apt-get -y -o DPkg::Lock::Timeout=600 "$@" > "$work/$log" 2>&1
}
state() {
  dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null || true
}
cleanup() {
  status=$?
  if [ -n "$installed" ]; then
    echo "deb_install: removing kavor and python3-kavor after the failure" >&2
    apt purge.log purge kavor python3-kavor || cat "$work/purge.log" >&2
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The runs of the tested build first, while nothing of the packages is
# there: the README's first example from the run folder of a copy of the
# sources' examples, and the module's example.
readme_example() {
  mkdir -p "$work/$1/run"
  cp -R "$src/examples" "$work/$1/examples"
  cd "$work/$1/run"
  "$2"kavor-mesh --grid 2000 -o cylinders.dat ../examples/cylinders.geo > ../console-mesh 2>&1
  "$2"kavor cylinders.dat > ../console-kavor 2>&1
  "$2"kavor-plot --format png > ../console-plot 2>&1
  cd "$work"
}
readme_example built "$build/"
mkdir "$work/python-built"
cd "$work/python-built"
PYTHONPATH=$build/python /usr/bin/python3 -c 'import kavor; print(kavor.__file__)' > where
[ "$(cat where)" = "$built_module" ] || fail "the build's module is not the one imported: $(cat where)"
PYTHONPATH=$build/python /usr/bin/python3 "$src/examples/from_python.py" picture.png > console 2>&1

for p in kavor python3-kavor; do
  case "$(state $p)" in
    ""|not-installed) ;;
    *)
      echo "deb_install: $p is there ($(state $p)): removed first"
      installed=yes
      apt purge.log purge $p || { cat "$work/purge.log"; fail "apt-get purge $p failed"; }
      installed= ;;
  esac
done

installed=yes
apt install.log install "$kavor_deb" "$python_deb" || { cat "$work/install.log"; fail "apt-get install failed"; }
for p in kavor python3-kavor; do
  [ "$(state $p)" = installed ] || fail "$p not installed: $(state $p)"
done
dpkg --verify kavor python3-kavor > "$work/verify" 2>&1 || { cat "$work/verify"; fail "dpkg --verify failed"; }
[ ! -s "$work/verify" ] || { cat "$work/verify"; fail "installed files differ from the packages'"; }

# the installed programs, not a build's nor those under /usr/local
PATH=/usr/bin:/bin
export PATH
for p in kavor kavor-mesh kavor-plot; do
  [ "$(command -v $p)" = /usr/bin/$p ] || fail "$p is not /usr/bin/$p: $(command -v $p)"
  [ "$(man -w $p)" = /usr/share/man/man1/$p.1.gz ] || fail "man -w $p: $(man -w $p)"
  MANWIDTH=80 man $p 2>/dev/null | grep -Eq "^ *$p +- " || fail "man $p shows no NAME line of $p"
done
version=$(dpkg-query -W -f '${Version}' kavor)
[ "$(kavor --version)" = "kavor $version" ] || fail "kavor --version: $(kavor --version), package $version"

readme_example installed ""
[ "$(cat "$work/installed/console-mesh")" = "cylinders.dat: 190 boundary points on 3 boundaries, 4 corners split" ] ||
  fail "kavor-mesh said: $(cat "$work/installed/console-mesh")"
[ -s "$work/installed/run/KAV0R.PNG" ] || fail "no picture KAV0R.PNG"
(cd "$work/built/run" && ls) > "$work/built.files"
(cd "$work/installed/run" && ls) > "$work/installed.files"
cmp -s "$work/built.files" "$work/installed.files" || fail "the installed programs wrote other files:
$(cat "$work/installed.files")"
for f in $(cat "$work/built.files") ../console-mesh ../console-kavor ../console-plot; do
  cmp -s "$work/built/run/$f" "$work/installed/run/$f" || fail "the installed programs' $f differs from the build's"
done

# Debian's python3, isolated from the environment, the user's site and the
# current folder: the module where the package put it
mkdir "$work/python-installed"
cd "$work/python-installed"
module=$(dpkg -L python3-kavor | grep '/kavor\.[^/]*\.so$')
[ "$(/usr/bin/python3 -I -c 'import kavor; print(kavor.__file__)')" = "$module" ] || fail "import kavor does not find $module"
/usr/bin/python3 -I /usr/share/doc/kavor/examples/from_python.py picture.png > console 2>&1
cmp -s console ../python-built/console || fail "the installed module's example printed:
$(cat console)
the build's:
$(cat ../python-built/console)"
[ "$(head -c 4 picture.png | od -An -c | tr -d ' ')" = '211PNG' ] || fail "the example drew no PNG picture"
cd "$work"

apt purge.log purge kavor python3-kavor || { cat "$work/purge.log"; fail "apt-get purge failed"; }
installed=
for p in kavor python3-kavor; do
  case "$(state $p)" in
    ""|not-installed) ;;
    *) fail "$p still there after the purge: $(state $p)" ;;
  esac
done
for f in /usr/bin/kavor /usr/bin/kavor-mesh /usr/bin/kavor-plot /usr/share/doc/kavor "$module"; do
  [ ! -e "$f" ] || fail "$f left after the purge"
done
echo "deb_install: kavor and python3-kavor $version installed, the README's first example and the module's example" \
  "the build's bytes, removed again"
