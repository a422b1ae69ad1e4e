#!/bin/sh
# The Debian packages kavor and python3-kavor (package/CMakeLists.txt) hold
# what a user needs and nothing else: their fields, the list of their files
# as dpkg -c shows it (Debian's places, root's, the modes of programs and
# of data; no test program, no benchmark, no fuzzing build), the files
# themselves against the sources, and no path of the machine that built
# them in any file.
#
#   tests/deb_contents.sh SOURCE_DIR BUILD_DIR KAVOR_DEB PYTHON3_KAVOR_DEB
#
# Every fault found is printed; the exit code is 1 when there was one.
set -eu
if [ $# -ne 4 ]; then
  echo "usage: $0 SOURCE_DIR BUILD_DIR KAVOR_DEB PYTHON3_KAVOR_DEB" >&2
  exit 2
fi
src=$(cd "$1" && pwd -P)
build=$(cd "$2" && pwd -P)
kavor_deb=$3
python_deb=$4
faults=0
fault() {
  echo "deb_contents: $*"
  faults=$((faults + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^project(kavor VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fault "no project version in $src/CMakeLists.txt"

# the control fields
field() { dpkg-deb -f "$1" "$2"; }
for f in "kavor_deb kavor" "python_deb python3-kavor"; do
  set -- $f
  eval deb=\$$1
  [ "$(field "$deb" Package)" = "$2" ] || fault "$deb: Package is '$(field "$deb" Package)', not $2"
  [ "$(field "$deb" Version)" = "$version" ] || fault "$deb: Version is '$(field "$deb" Version)', not $version"
  [ "$(field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fault "$deb: Architecture '$(field "$deb" Architecture)'"
  [ -n "$(field "$deb" Maintainer)" ] || fault "$deb: no Maintainer"
  case "$(basename "$deb")" in
    "$2_${version}_$(dpkg --print-architecture).deb") ;;
    *) fault "$deb: not named $2_${version}_ARCH.deb" ;;
  esac
done
# Depends: what the programs and the module link, and the interpreter
depends_has() {
  printf '%s\n' "$(field "$1" Depends)" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$2" ||
    fault "$1: Depends lacks $2: $(field "$1" Depends)"
}
for p in libc6 libstdc++6 libgcc-s1 libcairo2; do depends_has "$kavor_deb" $p; done
for p in python3 python3-numpy libc6 libstdc++6; do depends_has "$python_deb" $p; done
field "$python_deb" Depends | grep -q 'python3 (<< ' || fault "$python_deb: Depends has no upper bound of python3"
[ "$(field "$kavor_deb" Recommends)" = gmsh ] || fault "$kavor_deb: Recommends '$(field "$kavor_deb" Recommends)', not gmsh"

# The lists: every entry root's, each in a place of its package, with the
# mode of a folder, a program or a data file.
kavor_places='^\./usr/(bin/(kavor|kavor-mesh|kavor-plot)|share/man/man1/kavor(-mesh|-plot)?\.1\.gz|share/doc/kavor/(README\.md|changelog\.gz|copyright|doc/DEVELOPING\.md|doc/[a-z0-9-]+\.(svg|png)|examples/[a-z_]+\.(dat|geo|py)))$'
python_places='^\./usr/(lib/python3/dist-packages/kavor\.cpython-[0-9]+-[a-z0-9_]+-[a-z0-9_]+-[a-z0-9_]+\.so|share/doc/python3-kavor/(changelog\.gz|copyright))$'
folders='^\./(usr/((bin|lib|lib/python3|lib/python3/dist-packages|share|share/man|share/man/man1|share/doc|share/doc/kavor|share/doc/kavor/doc|share/doc/kavor/examples|share/doc/python3-kavor)/)?)?$'
list_check() {
  deb=$1 places=$2
  dpkg -c "$deb" > "$work/list" || fault "$deb: dpkg -c fails"
  [ -s "$work/list" ] || fault "$deb: dpkg -c lists nothing"
  while read -r mode owner size day time path rest; do
    [ -z "$rest" ] || fault "$deb: $path: a link or a name with spaces: $rest"
    [ "$owner" = root/root ] || fault "$deb: $path owned by $owner"
    case "$path" in
      *test*|*bench*|*fuzz*) fault "$deb: a test, benchmark or fuzzing file: $path" ;;
    esac
    case "$path" in
      */)
        printf '%s\n' "$path" | grep -Eq "$folders" || fault "$deb: a folder outside its places: $path"
        [ "$mode" = drwxr-xr-x ] || fault "$deb: $path has mode $mode" ;;
      *)
        printf '%s\n' "$path" | grep -Eq "$places" || fault "$deb: a file outside its places: $path"
        case "$path" in
          ./usr/bin/*) want=-rwxr-xr-x ;;
          *) want=-rw-r--r-- ;;
        esac
        [ "$mode" = "$want" ] || fault "$deb: $path has mode $mode, not $want" ;;
    esac
  done < "$work/list"
}
list_check "$kavor_deb" "$kavor_places"
list_check "$python_deb" "$python_places"

# The files themselves: what each holds that is in the sources is the
# sources' bytes (the manual pages compressed), and nothing of the sources
# is missing; the programs and the module are stripped.
dpkg-deb -x "$kavor_deb" "$work/kavor"
dpkg-deb -x "$python_deb" "$work/python"
doc=$work/kavor/usr/share/doc/kavor
same() {
  if [ ! -f "$2" ]; then fault "not in the package: ${2#$work/*/}"
  elif ! cmp -s "$1" "$2"; then fault "not the sources' bytes: ${2#$work/*/}"; fi
}
same "$src/README.md" "$doc/README.md"
same "$src/doc/DEVELOPING.md" "$doc/doc/DEVELOPING.md"
for f in "$src"/doc/*.png "$src"/doc/*.svg; do same "$f" "$doc/doc/${f##*/}"; done
for f in "$src"/examples/*; do same "$f" "$doc/examples/${f##*/}"; done
for f in "$src"/doc/*.1; do
  page=$work/kavor/usr/share/man/man1/${f##*/}.gz
  if [ ! -f "$page" ]; then fault "not in the package: manual page ${f##*/}.gz"
  elif ! gzip -dc "$page" | cmp -s "$f" -; then fault "manual page ${f##*/}.gz is not doc/${f##*/}"; fi
done
for p in kavor kavor-mesh kavor-plot; do
  [ -f "$work/kavor/usr/bin/$p" ] || fault "not in the package: /usr/bin/$p"
done
set -- "$work"/python/usr/lib/python3/dist-packages/kavor.*.so
[ $# -eq 1 ] && [ -f "$1" ] || fault "not one module kavor.*.so in $python_deb: $*"
for f in "$work"/kavor/usr/bin/* "$@"; do
  [ -f "$f" ] || continue
  file -b "$f" | grep -q 'ELF .*, stripped$' || fault "not a stripped ELF file: ${f#$work/*/}: $(file -b "$f")"
done
for pair in "kavor $work/kavor" "python3-kavor $work/python"; do
  set -- $pair
  pkg=$1 d=$2
  [ -f "$d/usr/share/doc/$pkg/copyright" ] || fault "$pkg: no copyright"
  gzip -dc "$d/usr/share/doc/$pkg/changelog.gz" 2>/dev/null | head -1 | grep -q "^$pkg ($version) " ||
    fault "$pkg: changelog.gz does not start with the entry of $pkg $version"
done

# no path of the build: not the sources' folder, not the build's
for dir in "$src" "$build"; do
  if grep -rlF -- "$dir" "$work/kavor" "$work/python" > "$work/paths"; then
    while read -r f; do fault "holds the build path $dir: ${f#$work/*/}"; done < "$work/paths"
  fi
done

n=$(dpkg -c "$kavor_deb" | wc -l)
n=$((n + $(dpkg -c "$python_deb" | wc -l)))
if [ "$faults" -ne 0 ]; then
  echo "deb_contents: $faults faults in $kavor_deb and $python_deb"
  exit 1
fi
echo "deb_contents: $n entries of $(basename "$kavor_deb") and $(basename "$python_deb") as they should be"
