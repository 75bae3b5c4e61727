#!/bin/sh
# Installs the build into a fresh prefix and checks what a packager gets there:
#   <bin>  Pelorian, HalverdinTool and the facility list (its header line only), and the
#          installed program starts to its window from there;
#   <lib>  the database library and its CMake package, <include>/database its headers, with
#          which a program of another project builds and runs.
# Arguments: build folder, consumer source folder, bin, lib and include folder names, cmake,
# make program.
set -eu
build=$1 consumer=$2 bindir=$3 libdir=$4 includedir=$5 cmake=$6 make=$7
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorian-install-XXXXXX")
program_pid=""
cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; fail "install failed"; }

for file in "$bindir/Pelorian" "$bindir/HalverdinTool"; do
  [ -x "$prefix/$file" ] || fail "$file is not installed as a program"
done
[ "$(cat "$prefix/$bindir/facilityList.csv")" = "Facility,Subdistrict,District,Province" ] \
  || fail "the facility list beside Pelorian is not its header line alone"
ls "$prefix/$libdir"/libPelorianDatabase.so* > /dev/null 2>&1 || fail "no database library in $libdir"
for header in dopplerdatabase.h peloriandatabase.h kestrunedatabase.h peloriandatabaseexport.h \
    writetransaction.h; do
  [ -f "$prefix/$includedir/database/$header" ] || fail "header database/$header is not installed"
done
# Nothing of the build folder is needed at run time.
case "$(ldd "$prefix/$bindir/Pelorian" | grep libPelorianDatabase)" in
  *"=> $prefix/"*) ;;
  *) fail "the installed Pelorian does not load the installed library" ;;
esac

# The installed program, in a home of its own with the first run done, under a headless X
# server: it shows its window ("Pelorian_v" and the version), then it is ended.
home=$work/home
settings=$home/.local/share/NOLU/Pelorian_v1
mkdir -p "$settings" "$work/platform"
printf '{"FirstRun": false, "Institution": "Gauteng_West#_Clinic A", "CloudEnabled": false}\n' \
  > "$settings/settings.json"
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
PELORIAN_PLATFORM_DIR=$work/platform QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    cd "$2"
    "$1" > "$2/program.log" 2>&1 &
    pid=$!
    for _ in $(seq 150); do
      if xwininfo -root -tree | grep -q "\"Pelorian_v"; then
        kill "$pid"; wait "$pid" 2>/dev/null; exit 0
      fi
      kill -0 "$pid" 2>/dev/null || exit 1
      sleep 0.2
    done
    kill "$pid"; exit 1' sh "$prefix/$bindir/Pelorian" "$work" \
  || { cat "$work/program.log" >&2; fail "the installed Pelorian did not show its window"; }

# Another project finds the library with find_package, builds against it and runs.
"$cmake" -S "$consumer" -B "$work/consumer" -G Ninja -DCMAKE_MAKE_PROGRAM="$make" \
  -DCMAKE_PREFIX_PATH="$prefix" > "$work/consumer.log" 2>&1 \
  && "$cmake" --build "$work/consumer" >> "$work/consumer.log" 2>&1 \
  || { cat "$work/consumer.log" >&2; fail "the consumer did not build against the installed library"; }
[ "$("$work/consumer/consumer")" = "read back" ] || fail "the consumer did not read its patient back"
echo "check-install: all placed"
