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
"$program" "$@"
