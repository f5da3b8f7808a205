# Shell pieces of the lounge clients' demos (scripts/run and scripts/demos/raceden2),
# sourced after common.sh: the demo folders with their stand-in games, the demo lounge
# server beside a client, and starting a client under Xvfb when there is no display.

# Starts lounge-demo-server --demo on 127.0.0.1 at the given ports and stops it again
# when the script exits. Further server options may be set in the array
# demo_server_options beforehand.
start_demo_server() {
  local server="$ROOT/build/default/tests/peers/lounge-demo-server"
  demo_server_pid=""
  trap stop_demo_server EXIT
  trap 'stop_demo_server; exit 130' INT TERM
  if [ ! -x "$server" ]; then
    echo "lounge-demo-server is not built: starting the client without it"
    return 0
  fi
  local args=(--demo ${demo_server_options[@]+"${demo_server_options[@]}"})
  local port
  for port in "$@"; do
    args+=(--port "$port")
  done
  "$server" "${args[@]}" &
  demo_server_pid=$!
}

stop_demo_server() {
  if [ -n "${demo_server_pid:-}" ]; then
    kill "$demo_server_pid" 2>/dev/null || true
    wait "$demo_server_pid" 2>/dev/null || true
    demo_server_pid=""
  fi
}

# Runs a window program of a demo (program and arguments) and exits with its status;
# under Xvfb when no display is set.
run_window_program() {
  local exe="$1"
  shift
  local status=0
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting $(basename "$exe") under Xvfb"
    xvfb-run -a "$exe" "$@" || status=$?
  else
    "$exe" "$@" || status=$?
  fi
  exit "$status"
}

# Names C:\Windows as the Windows folder in a demo's own registry store (added when the
# store names none), so that race mode's hosts file is C:\Windows\hosts under the
# demo's drive C (PLATFORM_DRIVE_C), never the machine's /etc/hosts.
demo_registry_with_windows_folder() {
  local store="$1"
  if [ ! -f "$store" ] || ! grep -q '^"SystemRoot"=' "$store"; then
    printf '%s\n' '[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion]' \
      '"SystemRoot"="C:\\Windows"' >> "$store"
    chmod 600 "$store"
  fi
}

# Writes the stand-in game folders ("game2", "game1") and the CRC lists of the scan into
# FOLDER and installs the stand-in game there under both games' executable names, so
# that the lounge can start a game that plays a short scripted race. PLATFORM_REGISTRY
# must name the demo's own registry store. BUILD is the build folder (build/default).
install_demo_games() {
  local folder="$1" build="${2:-$ROOT/build/default}"
  "$build/lounge/demo/lounge-demo-files" "$folder" "$build/tests/peers/fake_game"
}

# raceden2's demo folder DEMO (its start folder): drive C in DEMO/drive_c with the
# install folder "Program Files\raceden" (CRC lists, stand-in games) and the Windows
# folder whose hosts file race mode redirects, named in the demo's registry store; a
# settings file rdnpath7.set pointing the four servers at the demo server (game 2 on
# 4000, game 1 on 4001) and the two games at the stand-in game folders, capture "On";
# and race.pcap, a recorded game-2 race of the lounge connection's address and the two
# scripted racers'. Exports PLATFORM_REGISTRY and PLATFORM_DRIVE_C. BUILD is the build
# folder (build/default).
prepare_raceden2_demo() {
  local demo="$1" build="${2:-$ROOT/build/default}"
  local install="$demo/drive_c/Program Files/raceden"
  mkdir -p "$install" "$demo/drive_c/Windows"
  export PLATFORM_REGISTRY="$demo/registry.reg"
  export PLATFORM_DRIVE_C="$demo/drive_c"
  demo_registry_with_windows_folder "$PLATFORM_REGISTRY"
  install_demo_games "$install" "$build"
  if [ ! -f "$demo/rdnpath7.set" ]; then
    local value
    for value in \
      'C:\Program Files\raceden\game2\apexline.exe' 'C:\Program Files\raceden\game2' \
      'C:\Program Files\raceden\game1\ostreline.exe' 'C:\Program Files\raceden\game1' \
      On 0 '' '' '' '' '' \
      127.0.0.1 4000 127.0.0.1 4000 127.0.0.1 4001 127.0.0.1 4001 '' ''; do
      printf '%s\r\n' "$value"
    done > "$demo/rdnpath7.set"
    chmod 600 "$demo/rdnpath7.set"
  fi
  "$build/tests/peers/race-capture-writer" "$demo/race.pcap" 127.0.0.1 127.0.0.2 127.0.0.3
}
