#!/bin/bash
# Differential run of two builds of binario on random and mutated scenarios:
#   bench/differential.sh OLD_BINARY NEW_BINARY [COUNT] [SEED]
# binario_casuale (build/bench, or $BINARIO_BUILD) writes COUNT scenarios (default
# 300) from SEED (default 1); each binary then compiles every one with
# --incomplete --json into a folder of its own, and checks it with check --json.
# Standard output, standard error, the exit status and every compiled byte must
# be the same. Prints one line per scenario that differs and a count; exits 1 if
# any differ.
set -u
if [ $# -lt 2 ]; then
    echo "usage: bench/differential.sh OLD_BINARY NEW_BINARY [COUNT] [SEED]" >&2
    exit 64
fi
old=$(realpath "$1") new=$(realpath "$2") count=${3:-300} seed=${4:-1}
build=${BINARIO_BUILD:-build/bench}
casuale="$build/bench/binario_casuale"
[ -x "$casuale" ] || { echo "differential.sh: $casuale missing: cmake --build $build --target binario_casuale" >&2; exit 64; }
work=$(mktemp -d "${TMPDIR:-/tmp}/binario-diff.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$casuale" "$count" "$seed" "$work/src" || exit 74
differ=0 compiled=0 faults=0
for dir in "$work"/src/*/; do
    n=$(basename "$dir")
    line=$(ls "$dir" | grep '_linea\.txt$')
    train=$(ls "$dir" | grep -- '-\.txt$')
    for who in old new; do
        bin=${!who}
        mkdir -p "$work/$who/$n" && cp "$dir"* "$work/$who/$n/"
        (cd "$work/$who/$n" &&
            "$bin" compile "$line" "$train" --incomplete --json --out out >compile.out 2>compile.err
            echo $? >compile.rc
            "$bin" check "$line" "$train" --json >check.out 2>check.err
            echo $? >check.rc)
    done
    if ! diff -r -q "$work/old/$n" "$work/new/$n" >/dev/null; then
        differ=$((differ + 1))
        echo "differs: scenario $n (seed $seed): $(diff -r -q "$work/old/$n" "$work/new/$n" | head -3 | tr '\n' ' ')"
    fi
    [ "$(cat "$work/new/$n/compile.rc")" = 0 ] && compiled=$((compiled + 1)) || faults=$((faults + 1))
done
echo "$count scenarios (seed $seed): $compiled compile with exit 0, $faults with faults or a stop; $differ differ"
[ "$differ" = 0 ]
