#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the program. With the stand-in audio back
# end (the default; PELORIAN_AUDIO_BACKEND=portaudio selects the computer's sound system) the
# simulated original probe is plugged in first and unplugged when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
program=build/bin/Pelorian
[ -x "$program" ] || program=build/bin/HalverdinTool

simulator_pid=""
stop_simulator() {
  [ -n "$simulator_pid" ] || return 0
  # "quit" lets it withdraw its devices; a simulator that does not answer is ended.
  echo quit >&"$simulator_in" 2>/dev/null || true
  for _ in $(seq 20); do
    kill -0 "$simulator_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill "$simulator_pid" 2>/dev/null || true
}

if [ "${PELORIAN_AUDIO_BACKEND:-}" != portaudio ]; then
  coproc SIMULATOR { exec build/bin/probesim --mode orig; }
  simulator_pid=$SIMULATOR_PID
  exec {simulator_in}>&"${SIMULATOR[1]}" {simulator_out}<&"${SIMULATOR[0]}"
  trap stop_simulator EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  if ! read -r -t 10 ready <&"$simulator_out" || [ "$ready" != READY ]; then
    echo "run.sh: the simulated probe did not start" >&2
    exit 1
  fi
fi
# The first start ends by starting a detached copy of the program (the first-run restart):
# the simulated probe must stay until the last copy started from here has ended. Each copy
# carries this run's mark in its environment, whoever its parent is.
run_mark="$$-$(date +%s%N)"
export PELORIAN_RUN_MARK="$run_mark"
program_path=$(realpath "$program")
copies_left() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    # A program rebuilt while it runs shows as "<path> (deleted)".
    [ "$exe" = "$program_path" ] || [ "$exe" = "$program_path (deleted)" ] || continue
    grep -qzxF "PELORIAN_RUN_MARK=$run_mark" "$p/environ" 2>/dev/null && return 0
  done
  return 1
}
status=0
"$program" "$@" || status=$?
while copies_left; do
  sleep 0.5
done
exit "$status"
