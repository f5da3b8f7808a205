# Shell pieces of the lounge clients' demos (scripts/run and scripts/demos/raceden2),
# sourced after common.sh: the demo lounge server beside a client, and starting a client
# under Xvfb when there is no display.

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

# Runs a lounge client (program and arguments) and exits with its status; under Xvfb
# when no display is set.
run_lounge_client() {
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
