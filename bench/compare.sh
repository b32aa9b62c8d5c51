#!/usr/bin/env bash
# Whole-process timings of binario against the floor of the files it writes.
#
#   bench/compare.sh            build the bench preset, then time with hyperfine:
#                               (a) 'binario run --dir' into an empty folder against
#                                   copying its six files from a warm folder;
#                               (b) 'binario compile' of a generated 1000 km scenario
#                                   against copying its three compiled files;
#                               print the median ratio (program / floor) with its
#                               minimum and maximum, and the peak memory of each
#                               program run (GNU time -v); then each program again
#                               against a second floor that also syncs the files
#                               and the folder, as binario does
#                               (binario_copia_durevole).
#   bench/compare.sh --smoke    build the bench preset and run binario_bench once,
#                               briefly, on the built-in scenario only (for CI).
#
# Program and floor are timed in pairs, one right after the other (which goes
# first alternates), so that both see the same load; each pair gives one ratio,
# and the median of the ratios is the figure, not the best run.
#
# Environment: BINARIO_BUILD (default build/bench), BINARIO_COMPARE_DIR (scratch
# folder, default BINARIO_BUILD/compare), PAIRS (timed pairs, default 35),
# NO_BUILD=1 to use the binaries as they are.
set -euo pipefail

radice="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BINARIO_BUILD:-$radice/build/bench}"
pairs="${PAIRS:-35}"

costruisci() {
    if [[ "${NO_BUILD:-0}" != 1 ]]; then
        (cd "$radice" && cmake --preset bench >/dev/null && cmake --build "$build" -j2)
    fi
}

if [[ "${1:-}" == "--smoke" ]]; then
    costruisci
    exec "$build/bench/binario_bench" --benchmark_filter='/builtin(/real_time)?$' --benchmark_min_time=0.01
fi
if [[ $# -gt 0 ]]; then
    echo "usage: bench/compare.sh [--smoke]" >&2
    exit 64
fi

manca=()
command -v hyperfine >/dev/null || manca+=("hyperfine")
[[ -x /usr/bin/time ]] && /usr/bin/time -v true >/dev/null 2>&1 || manca+=("time (GNU time, for /usr/bin/time -v)")
if [[ ${#manca[@]} -gt 0 ]]; then
    echo "compare.sh: missing: ${manca[*]}; install them, e.g. apt-get install hyperfine time" >&2
    exit 69
fi

costruisci
binario="$build/binario"
genera="$build/bench/binario_genera"
copia_durevole="$build/bench/binario_copia_durevole"

lavoro="${BINARIO_COMPARE_DIR:-$build/compare}"
rm -rf "$lavoro"
mkdir -p "$lavoro"
cd "$lavoro"

# Peak resident memory in MB of one run of the command.
memoria() {
    local kb
    kb=$(/usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')
    awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }'
}

# The files of a folder as shell words, for a command that hyperfine runs without
# a shell (-N): no glob, and the blanks in the names are quoted.
elenco() { local f; for f in "$1"/*; do printf "'%s' " "$f"; done; }

# hyperfine without a shell, so that no shell start-up is timed with the commands;
# the folders are emptied by --prepare, outside the timing.
svuota() { printf "sh -c 'rm -rf %s && mkdir %s'" "$1" "$1"; }

# The median of the numbers on standard input, one a line, times $1.
mediana() {
    sort -g | awk -v k="$1" '{ v[NR] = $1 }
        END { printf "%.2f", k * (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# Times PAIRS pairs of runs, program and floor one right after the other (which
# goes first alternates), and prints their median times and the median, minimum
# and maximum of the pairs' ratios (program / floor).
#   coppie NAME PROGRAM_PREPARE PROGRAM FLOOR_PREPARE FLOOR
coppie() {
    local nome=$1 prep_p=$2 prog=$3 prep_f=$4 floor=$5 i
    local -a p=(-n programma --prepare "$prep_p" "$prog") f=(-n floor --prepare "$prep_f" "$floor")
    : >"$nome.tempi"
    # One pair untimed first: caches and the binary warm.
    hyperfine -N --style none --runs 1 "${p[@]}" "${f[@]}" >/dev/null
    for ((i = 0; i < pairs; i++)); do
        if ((i % 2 == 0)); then
            hyperfine -N --style none --runs 1 --export-csv "$nome.csv" "${p[@]}" "${f[@]}" >/dev/null
        else
            hyperfine -N --style none --runs 1 --export-csv "$nome.csv" "${f[@]}" "${p[@]}" >/dev/null
        fi
        awk -F, 'NR > 1 { t[$1] = $2 } END { print t["programma"], t["floor"] }' "$nome.csv" \
            >>"$nome.tempi"
    done
    printf '%s ms, floor %s ms (medians), ratio median %s (min %s, max %s)' \
        "$(cut -d' ' -f1 "$nome.tempi" | mediana 1000)" \
        "$(cut -d' ' -f2 "$nome.tempi" | mediana 1000)" \
        "$(awk '{ print $1 / $2 }' "$nome.tempi" | mediana 1)" \
        "$(awk '{ print $1 / $2 }' "$nome.tempi" | sort -g | head -1 | xargs printf '%.2f')" \
        "$(awk '{ print $1 / $2 }' "$nome.tempi" | sort -g | tail -1 | xargs printf '%.2f')"
}

# The files' own bytes: du -sb of the folder would add the folder's entry, whose
# size depends on the file system (4096 on ext4, a few dozen on tmpfs).
ottetti() { find "$1" -maxdepth 1 -type f -printf '%s\n' | awk '{ n += $1 } END { print n }'; }

# Other work on the machine shows as noise in every figure: say how busy it is.
carico() { cut -d' ' -f1 /proc/loadavg; }
carico_iniziale=$(carico)

risultati=()

# (a) The one-shot run of the built-in scenario against copying its six files.
mkdir caldo_run
"$binario" run --dir caldo_run 2>/dev/null
echo "== one-shot run: $(ls caldo_run | wc -l) files, $(ottetti caldo_run) bytes"
riga_run=$(coppie run "$(svuota vuota_run)" "'$binario' run --dir vuota_run" \
    "$(svuota vuota_copia)" "cp $(elenco caldo_run)vuota_copia/")
riga_run_durevole=$(coppie run_durevole "$(svuota vuota_run)" "'$binario' run --dir vuota_run" \
    "$(svuota vuota_copia)" "'$copia_durevole' $(elenco caldo_run)vuota_copia")
rm -rf mem_run && mkdir mem_run
mem_a=$(memoria "$binario" run --dir mem_run)
risultati+=("one-shot run:     $riga_run, target <= 1.3; peak memory ${mem_a} MB")
risultati+=("  against copying and syncing: $riga_run_durevole")

# (b) The compile of a generated 1000 km scenario against copying its three files.
if "$binario" --help | grep -qE '^ +compile '; then
    mkdir sorgenti caldo_compile
    mapfile -t sorgenti < <("$genera" 1000000 sorgenti)
    "$binario" compile "${sorgenti[0]}" "${sorgenti[1]}" --out caldo_compile >/dev/null 2>&1
    echo "== 1000 km compile: $(ls caldo_compile | wc -l) files, $(ottetti caldo_compile) bytes"
    riga_compile=$(coppie compile "$(svuota vuota_compile)" \
        "'$binario' compile '${sorgenti[0]}' '${sorgenti[1]}' --out vuota_compile" \
        "$(svuota vuota_copia)" "cp $(elenco caldo_compile)vuota_copia/")
    riga_compile_durevole=$(coppie compile_durevole "$(svuota vuota_compile)" \
        "'$binario' compile '${sorgenti[0]}' '${sorgenti[1]}' --out vuota_compile" \
        "$(svuota vuota_copia)" "'$copia_durevole' $(elenco caldo_compile)vuota_copia")
    rm -rf mem_compile && mkdir mem_compile
    mem_b=$(memoria "$binario" compile "${sorgenti[0]}" "${sorgenti[1]}" --out mem_compile)
    risultati+=("1000 km compile:  $riga_compile, target <= 1.3; peak memory ${mem_b} MB")
    risultati+=("  against copying and syncing: $riga_compile_durevole")
else
    risultati+=("1000 km compile:  skipped, this binario has no 'compile' command")
fi

echo
echo "== summary ($pairs alternating pairs each; load average $carico_iniziale at the start, $(carico) at the end)"
printf '%s\n' "${risultati[@]}"
if awk -v a="$carico_iniziale" -v b="$(carico)" 'BEGIN { exit !(a > 1 || b > 1) }'; then
    echo "note: the machine was busy; the ratios are unreliable, run again when it is idle"
fi
