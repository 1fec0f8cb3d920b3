#!/usr/bin/env bash
# Fuzzes every target (fuzz/) with libFuzzer, ASan and UBSan for a given time each, a few at a
# time, then prints each target's executions and findings.
#
#   scripts/fuzz.sh [seconds per target] [targets at a time] [target ...]
#   scripts/fuzz.sh minimize [target ...]   # merges the grown corpora into fuzz/corpus
#
# Each target starts from its committed corpus (fuzz/corpus/<target>) and, for the STEP reader,
# from the smaller IFC samples of ../shared/ifc-samples when that folder is there; what it finds
# grows build/fuzz/corpus/<target>. Findings (inputs that crash, leak or hang) are written to
# build/fuzz/findings/<target>-*; the log of each run to build/fuzz/logs/<target>.log. The tests
# replay fuzz/corpus on every run of scripts/test.sh; "minimize" adds to it only the grown inputs
# that reach code the committed corpus does not.
set -euo pipefail
cd "$(dirname "$0")/.."
all_targets=(group_file template_file status_db step_reader text_codec registry language_file)

mode=fuzz
if [ "${1:-}" = minimize ]; then
  mode=minimize
  shift
  seconds=0
  jobs=1
else
  seconds="${1:-60}"
  jobs="${2:-3}"
  shift $(( $# < 2 ? $# : 2 ))
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/kq_fuzz_}" >/dev/null

root="$PWD/build/fuzz"
mkdir -p "$root/logs" "$root/findings"
samples="$PWD/../shared/ifc-samples"

# Extra options and seed folders per target.
options_of() {
  case "$1" in
    step_reader) echo "-max_len=65536" ;;
    status_db) echo "-max_len=16384 -timeout=10" ;;
    *) echo "-max_len=8192" ;;
  esac
}
seeds_of() {
  echo "$PWD/fuzz/corpus/$1"
  if [ "$1" = step_reader ] && [ -d "$samples" ]; then
    local seeds="$root/seeds/step_reader"
    mkdir -p "$seeds"
    find "$samples" -name '*.ifc' -size -200k -exec cp -f {} "$seeds/" \;
    echo "$seeds"
  fi
}

run_one() {
  local t="$1" work="$root/corpus/$1"
  mkdir -p "$work"
  # shellcheck disable=SC2046
  "$root/fuzz/kq_fuzz_$t" $(options_of "$t") -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$root/findings/$t-" "$work" $(seeds_of "$t") >"$root/logs/$t.log" 2>&1 || true
}

# The committed corpora stay small: grown inputs are merged cut to a few KiB (a database file
# cannot be cut much, its pages are its structure).
minimize_len_of() {
  case "$1" in
    status_db) echo 16384 ;;
    step_reader) echo 2048 ;;
    *) echo 1024 ;;
  esac
}

minimize_one() {
  local t="$1"
  [ -d "$root/corpus/$t" ] || return 0
  "$root/fuzz/kq_fuzz_$t" -max_len="$(minimize_len_of "$t")" -merge=1 "$PWD/fuzz/corpus/$t" \
    "$root/corpus/$t" >"$root/logs/$t-merge.log" 2>&1
  echo "$t: $(ls "$PWD/fuzz/corpus/$t" | wc -l) inputs, $(du -sh --apparent-size "$PWD/fuzz/corpus/$t" | cut -f1)"
}

if [ "$mode" = minimize ]; then
  for t in "${targets[@]}"; do minimize_one "$t"; done
  exit 0
fi

export -f run_one options_of seeds_of
export root samples seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

printf '%-14s %14s %10s %8s  %s\n' target executions "exec/s" corpus findings
for t in "${targets[@]}"; do
  log="$root/logs/$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  corpus=$(ls "$root/corpus/$t" | wc -l)
  found=$(ls "$root/findings" | grep -c "^$t-" || true)
  printf '%-14s %14s %10s %8s  %s\n' "$t" "${runs:-0}" "${speed:-0}" "$corpus" "$found"
done
