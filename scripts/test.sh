#!/usr/bin/env bash
# Installs what is missing, builds Varnix and runs every test: once in a
# plain build with warnings as errors, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. The real-window tests run under Xvfb.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh" || exit 1
jobs="$(nproc)"

summary=()
status=0

# A sound server of the run's own for the real-window tests: PulseAudio
# with a null sink, on a socket in a folder of its own (other runs on this
# machine keep theirs), its state and cookie in that folder too. It works
# as root (PulseAudio only warns). The tests that need a sound device fail
# when VARNIX_SOUND_SERVER is set and the device does not open; the tests
# without a device point their programs elsewhere (tests/CMakeLists.txt).
sound_dir=""
start_sound_server() {
  sound_dir="$(mktemp -d "${TMPDIR:-/tmp}/varnix-sound.XXXXXX")" || return 1
  local socket="$sound_dir/native"
  HOME="$sound_dir" XDG_RUNTIME_DIR="$sound_dir" XDG_CONFIG_HOME="$sound_dir" \
    pulseaudio --daemonize=yes -n --exit-idle-time=-1 --use-pid-file=yes \
      --load="module-null-sink sink_name=varnix_null" \
      --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
      --log-target=file:"$sound_dir/server.log" >/dev/null 2>&1 || return 1
  [[ -S $socket ]] || return 1
  export PULSE_SERVER="unix:$socket" PULSE_COOKIE="$sound_dir/cookie" VARNIX_SOUND_SERVER="unix:$socket"
}
stop_sound_server() {
  [[ -n $sound_dir ]] || return 0
  local pid i
  pid="$(cat "$sound_dir/pulse/pid" 2>/dev/null)"
  if [[ -n $pid ]] && kill "$pid" 2>/dev/null; then
    for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$sound_dir"
  sound_dir=""
  unset PULSE_SERVER PULSE_COOKIE VARNIX_SOUND_SERVER
}
trap stop_sound_server EXIT

run_suite() {  # name, build dir, extra cmake args...
  local name="$1" dir="$2"
  shift 2
  echo "=== $name build ==="
  if ! cmake -S "$root" -B "$dir" -G Ninja -DVARNIX_WERROR=ON "$@" >/dev/null ||
     ! cmake --build "$dir" -j"$jobs"; then
    echo "$name build failed" >&2
    status=1
    summary+=("$name: build failed")
    return
  fi
  # Everything but the real-window tests in parallel, then those alone, so
  # that nothing else loads the machine while they check the screen.
  local pass
  for pass in headless gui; do
    echo "=== $name tests ($pass) ==="
    local log="$dir/ctest-$pass.log" select=(-LE gui -j"$jobs")
    if [[ $pass == gui ]]; then
      select=(-L gui -j1)
      if ! start_sound_server; then
        stop_sound_server
        if [[ ${CI:-} == true ]]; then
          echo "ERROR: the sound server (PulseAudio with a null sink) could not be started" >&2
          status=1
          summary+=("$name, $pass: the sound server could not be started")
        else
          echo "warning: no sound server could be started; the tests that need a sound device skip" >&2
        fi
      fi
    fi
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --test-dir "$dir" "${select[@]}" --output-on-failure --timeout 1800 \
        --output-junit "$dir/ctest-$pass.xml" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    stop_sound_server
    [[ $rc -ne 0 ]] && status=1
    local line
    line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)"
    summary+=("$name, $pass: ${line:-no summary}")
  done
  local games
  games="$(whole_games_summary "$dir/ctest-headless.xml")"
  [[ -n $games ]] && summary+=("$name, $games")
}

# One line over the computer-against-computer games that the whole-game
# tests played (each game prints "seed N: <outcome> after T turns, ...").
whole_games_summary() {
  [[ -f $1 ]] || return 0
  grep -E '^ +seed [0-9]+: ' "$1" | awk '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    {
      n++
      if ($0 ~ /player 1 won/) p1++
      else if ($0 ~ /player 2 won/) p2++
      else if ($0 ~ /stuck/) stuck++
      else broken++
      match($0, /after [0-9]+ turns/); turns[n] = substr($0, RSTART + 6, RLENGTH - 12) + 0
      match($0, /[0-9.]+ s CPU/); cpu[n] = substr($0, RSTART, RLENGTH - 6) + 0
    }
    END {
      if (n == 0) exit
      printf "whole games: games played %d, won by player 1 %d, won by player 2 %d, stuck %d, broken %d, turns per game (median) %.1f, CPU seconds per game (median) %.2f\n", n, p1, p2, stuck, broken, median(turns, n), median(cpu, n)
    }'
}

run_suite plain "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [[ -f "$root/toolkit/lsan.supp" ]]; then
  export LSAN_OPTIONS="suppressions=$root/toolkit/lsan.supp:print_suppressions=0"
fi
run_suite sanitizers "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNIX_SANITIZE=ON

# The saved-game loader under libFuzzer (clang), for a short run.
echo "=== fuzz build ==="
fuzz="$root/build-fuzz"
if cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVARNIX_FUZZ=ON \
     -DVARNIX_WERROR=ON >/dev/null && cmake --build "$fuzz" --target fuzz_load -j"$jobs"; then
  ctest --test-dir "$fuzz" -R '^fuzz_' --output-on-failure 2>&1 | tee "$fuzz/ctest.log"
  [[ ${PIPESTATUS[0]} -ne 0 ]] && status=1
  summary+=("fuzz: $(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$fuzz/ctest.log" | tail -1)")
else
  echo "fuzz build failed" >&2
  status=1
  summary+=("fuzz: build failed")
fi

echo "=== summary ==="
passed=0
failed=0
for s in "${summary[@]}"; do
  echo "$s"
  if [[ $s =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
done
echo "$passed passed, $failed failed"
exit $status
