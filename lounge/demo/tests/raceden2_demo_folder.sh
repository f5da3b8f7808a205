#!/usr/bin/env bash
# raceden2's demo folder as scripts/demos/raceden2 prepares it, in a folder of its own:
# both games are the stand-in game (a program, not an empty file), drive C holds the CRC
# lists, the settings file names the games, the registry store names the demo's own
# Windows folder, and the recorded race is there; preparing it again keeps the settings
# and installs the games anew. Argument: the build folder.
build="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/common.sh"
source "$ROOT/scripts/lounge-demo.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

demo="$work/demo-raceden2"
install="$demo/drive_c/Program Files/raceden"
game="$build/tests/peers/fake_game"
prepare_raceden2_demo "$demo" "$build" >/dev/null
for exe in game2/apexline.exe game1/ostreline.exe; do
  # The stand-in game's bytes, then the four that keep its CRC the scan's.
  if [ ! -x "$install/$exe" ] || ! cmp -s -n "$(stat -c %s "$game")" "$game" "$install/$exe"; then
    fail "$exe is not the stand-in game"
  fi
done
[ -s "$install/axcrc.rdn" ] && [ -s "$install/tzcrc.rdn" ] || fail "no CRC lists in the install folder"
head -n 1 "$demo/rdnpath7.set" | grep -qF 'C:\Program Files\raceden\game2\apexline.exe' ||
  fail "the settings file does not name game 2's executable"
grep -qF '"SystemRoot"="C:\\Windows"' "$demo/registry.reg" || fail "the registry store names no Windows folder"
[ ! -e "$install/windows" ] || fail "a Windows folder of its own in the install folder"
[ -s "$demo/race.pcap" ] || fail "no recorded race"

printf 'kept\r\n' >> "$demo/rdnpath7.set"
: > "$install/game2/apexline.exe"
prepare_raceden2_demo "$demo" "$build" >/dev/null
tail -n 1 "$demo/rdnpath7.set" | grep -q kept || fail "the settings file was written anew"
[ -s "$install/game2/apexline.exe" ] || fail "the game was not installed again"
exit $((failures > 0))
