# shellcheck shell=bash
# Shared shell functions of the whole-program benchmarks (bench/speed,
# bench/compare, bench/filter_speed). Source it from bash 5 or later (it uses
# EPOCHREALTIME and associative arrays):
#
#   source "$(dirname "$0")/lib.sh"
#
# What it offers:
#   bench_say TEXT...            a line on standard error, named after the script
#   bench_die TEXT...            the same, then exit 1
#   bench_need_packages PKG...   installs the Debian packages that are missing
#                                (as root, with apt-get) and says which
#   bench_need_command CMD PKG   installs PKG when CMD is not found
#   bench_build                  builds the programs the scripts run, in $BENCH_BUILD
#   bench_workdir                makes $BENCH_DIR, a private folder removed at exit
#   bench_measure LABEL CMD ...  times each command and measures its peak memory,
#                                into BENCH_US[LABEL], BENCH_CPU_US[LABEL] and
#                                BENCH_KIB[LABEL]
#   bench_machine                the core count and load average, as one line
#   bench_ms, bench_mib, bench_ratio, bench_goal, bench_within   for the tables
#
# A command is one shell command line, run with eval in this shell, so that
# environment assignments in front of a program and pipelines work as typed.
# Its standard output and error go to /dev/null unless it redirects them
# itself; a command that fails stops the script with its error output.

set -euo pipefail

BENCH_NAME=$(basename "$0")
BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_BUILD=${KANTERO_BUILD:-$BENCH_ROOT/build}
BENCH_ROUNDS=${BENCH_ROUNDS:-9}
# GNU time, by path: the shell keyword of the same name cannot measure memory.
BENCH_GNU_TIME=/usr/bin/time

# Read and set by the scripts that source this file.
# shellcheck disable=SC2034
declare -A BENCH_US=()     # median wall time in microseconds, by label
declare -A BENCH_CPU_US=() # median processor time (user and system, all its processes), by label
declare -A BENCH_KIB=()    # peak resident memory in KiB, by label
declare -A BENCH_SETUP=()  # an untimed command run before each run of a label's command

bench_say() { echo "$BENCH_NAME: $*" >&2; }
bench_die() {
  bench_say "$@"
  exit 1
}

bench_need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    bench_die "these Debian packages are missing: ${missing[*]}; install them (as root:" \
      "apt-get install ${missing[*]}) and run me again"
  fi
  bench_say "installing the missing Debian packages ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null
}

bench_need_command() {
  command -v "$1" >/dev/null 2>&1 || bench_need_packages "$2"
  command -v "$1" >/dev/null 2>&1 || bench_die "$1 is still missing after installing $2"
}

# Builds kantero, its JPEG, PNG, WebP and HEIF converters, the preview and
# the benchmark tools (./setup first when the build folder has never been
# made). The build output goes to a log that is shown only when the build
# fails.
bench_build() {
  local log
  log=$(mktemp)
  if [[ ! -f $BENCH_BUILD/build.ninja && ! -f $BENCH_BUILD/Makefile ]]; then
    [[ $BENCH_BUILD == "$BENCH_ROOT/build" ]] ||
      bench_die "no build in $BENCH_BUILD; configure it first (cmake -S . -B $BENCH_BUILD)"
    bench_say "no build yet: running ./setup"
    "$BENCH_ROOT/setup" >"$log" 2>&1 || { cat "$log" >&2; bench_die "./setup failed"; }
  fi
  # ./setup alone builds no benchmarks: their framework and targets are added here.
  if ! grep -q '^KANTERO_BENCH:BOOL=ON' "$BENCH_BUILD/CMakeCache.txt" 2>/dev/null; then
    bench_need_packages libbenchmark-dev
    cmake -S "$BENCH_ROOT" -B "$BENCH_BUILD" -DKANTERO_BENCH=ON >"$log" 2>&1 ||
      { cat "$log" >&2; bench_die "cannot add the benchmarks to $BENCH_BUILD"; }
  fi
  if ! cmake --build "$BENCH_BUILD" --target kantero jpg_zuno png_zuno webp_zuno heif_zuno \
    kantero-view make_page_picture empty_program >"$log" 2>&1; then
    cat "$log" >&2
    bench_die "the build in $BENCH_BUILD failed"
  fi
  rm -f "$log"
  grep -q 'CMAKE_BUILD_TYPE:STRING=Release' "$BENCH_BUILD/CMakeCache.txt" 2>/dev/null ||
    bench_say "warning: $BENCH_BUILD is not a Release build; the times say little"
}

# Makes the private folder $BENCH_DIR (in TMPDIR, else /tmp) for pictures and
# outputs, removed when the script ends.
bench_workdir() {
  BENCH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kantero-bench-XXXXXX")
  trap 'rm -rf "$BENCH_DIR"' EXIT
}

# Runs one command once in this shell, its error output into $BENCH_DIR/err;
# ends the script when the command fails.
bench_run_once() {
  local label=$1 cmd=$2 rc=0
  eval "$cmd" >/dev/null 2>"$BENCH_DIR/err" || rc=$?
  if ((rc != 0)); then
    bench_say "'$label' failed with status $rc: $cmd"
    cat "$BENCH_DIR/err" >&2
    exit 1
  fi
}

# The processor time, user and system, of the ended children of the shell
# whose times were written to a file by the times builtin (which must run
# in that shell itself, not in a command substitution), in microseconds.
bench_children_cpu_us() {
  awk 'function us(t, m) {
      m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t)
      return int((m * 60 + t) * 1000000 + 0.5) }
    NR == 2 { print us($1) + us($2) }' "$1"
}

# The wall time of one run of a command and the processor time it took (all
# its processes, user and system, to the millisecond), both in
# microseconds, as "WALL CPU", after its untimed set-up step, if it has one.
bench_time_once() {
  local label=$1 cmd=$2 start end
  [[ -z ${BENCH_SETUP[$label]:-} ]] || bench_run_once "$label (set-up)" "${BENCH_SETUP[$label]}"
  times >"$BENCH_DIR/times.before"
  start=$EPOCHREALTIME
  bench_run_once "$label" "$cmd"
  end=$EPOCHREALTIME
  times >"$BENCH_DIR/times.after"
  echo "$((${end/./} - ${start/./})) $(($(bench_children_cpu_us "$BENCH_DIR/times.after") - \
    $(bench_children_cpu_us "$BENCH_DIR/times.before")))"
}

# Peak resident memory of a command in KiB, from GNU time's %M (the largest
# resident set of the process, and of any child it waited for, such as a
# converter). A pipeline's stages run at the same time, so their peaks are
# added up. Stages are split at '|', so a command measured here must not
# hold a '|' of its own inside quotes.
bench_peak_once() {
  local label=$1 cmd=$2 wrapped="" stage i=0 total=0 kib
  local -a stages
  [[ -z ${BENCH_SETUP[$label]:-} ]] || bench_run_once "$label (set-up)" "${BENCH_SETUP[$label]}"
  IFS='|' read -r -a stages <<<"$cmd"
  for stage in "${stages[@]}"; do
    ((i > 0)) && wrapped+=" | "
    wrapped+="$BENCH_GNU_TIME -f %M -o $BENCH_DIR/peak.$i env $stage"
    i=$((i + 1))
  done
  bench_run_once "$label" "$wrapped"
  for ((i = 0; i < ${#stages[@]}; i++)); do
    kib=$(tail -n 1 "$BENCH_DIR/peak.$i")
    total=$((total + kib))
  done
  echo "$total"
}

# bench_measure LABEL CMD [LABEL CMD ...]
#
# Runs every command once as a warm-up (files in the page cache, programs
# loaded), then BENCH_ROUNDS rounds in which each command runs once, in an
# order shuffled anew each round (the same shuffles on every run of the
# script), so that no command always follows the same one: a command that
# runs right after one that used every core and much memory can be slowed. Stores the median wall time of each command in
# BENCH_US[LABEL] (microseconds) and its median processor time in
# BENCH_CPU_US[LABEL], then its peak memory, from one more run under GNU
# time, in BENCH_KIB[LABEL]. BENCH_SETUP[LABEL], when set, runs
# before each timed run and before the memory run, outside the time.
bench_measure() {
  local -a labels=() cmds=()
  while (($# >= 2)); do
    labels+=("$1")
    cmds+=("$2")
    shift 2
  done
  (($# == 0)) || bench_die "bench_measure takes pairs of LABEL and COMMAND"
  local n=${#labels[@]} r k j t wall cpu
  local -a order
  local -A samples=() cpus=()
  for ((k = 0; k < n; k++)); do bench_run_once "${labels[k]}" "${cmds[k]}"; done
  RANDOM=1
  for ((r = 0; r < BENCH_ROUNDS; r++)); do
    order=()
    for ((k = 0; k < n; k++)); do order+=("$k"); done
    for ((j = n - 1; j > 0; j--)); do
      k=$((RANDOM % (j + 1)))
      t=${order[j]}
      order[j]=${order[k]}
      order[k]=$t
    done
    for k in "${order[@]}"; do
      read -r wall cpu <<<"$(bench_time_once "${labels[k]}" "${cmds[k]}")"
      samples[$k]+="$wall "
      cpus[$k]+="$cpu "
    done
  done
  for ((k = 0; k < n; k++)); do
    # The samples are whole numbers separated by blanks: split on purpose.
    # shellcheck disable=SC2086,SC2034
    BENCH_US[${labels[k]}]=$(bench_median ${samples[$k]})
    # shellcheck disable=SC2086,SC2034
    BENCH_CPU_US[${labels[k]}]=$(bench_median ${cpus[$k]})
    # shellcheck disable=SC2034
    BENCH_KIB[${labels[k]}]=$(bench_peak_once "${labels[k]}" "${cmds[k]}")
  done
}

# One line that says what the machine is doing: its cores and load.
bench_machine() {
  echo "$(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg) before the runs"
}

# The median of whole numbers (the mean of the middle two for an even count).
bench_median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# Microseconds as milliseconds with one decimal.
bench_ms() { awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'; }

# KiB as MiB with one decimal.
bench_mib() { awk -v kib="$1" 'BEGIN { printf "%.1f MiB", kib / 1024 }'; }

# A / B with two decimals.
bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# "met" when VALUE is at most LIMIT (both numbers), "MISSED" otherwise.
bench_goal() { awk -v v="$1" -v l="$2" 'BEGIN { print v <= l ? "met" : "MISSED" }'; }

# "met" when A is at most FACTOR times B, "MISSED" otherwise; with a fourth
# argument "below", A must be less than FACTOR times B.
bench_within() {
  awk -v a="$1" -v b="$2" -v f="$3" -v strict="${4:-}" \
    'BEGIN { ok = strict == "below" ? a < f * b : a <= f * b; print ok ? "met" : "MISSED" }'
}
