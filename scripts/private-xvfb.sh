# A private virtual display for tests that make windows, to be sourced:
#   source scripts/private-xvfb.sh
#   start_private_xvfb      # exports DISPLAY, or returns 1 without Xvfb
#   ...
#   stop_private_xvfb       # ends it (also from an EXIT trap)
# Xvfb picks a free display number itself (-displayfd) and listens on no
# network port.
private_xvfb_pid=""

start_private_xvfb() {
  command -v Xvfb >/dev/null 2>&1 || return 1
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$number_file" </dev/null >/dev/null 2>&1 &
  private_xvfb_pid=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$number_file" ] && break
    kill -0 "$private_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$number_file" ]; then
    rm -f "$number_file"
    stop_private_xvfb
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
  rm -f "$number_file"
}

stop_private_xvfb() {
  if [ -n "$private_xvfb_pid" ]; then
    kill "$private_xvfb_pid" 2>/dev/null || true
    wait "$private_xvfb_pid" 2>/dev/null || true
    private_xvfb_pid=""
  fi
}
