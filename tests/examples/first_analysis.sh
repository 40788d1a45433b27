#!/bin/sh
# Runs the "First analysis" of README.md exactly as written there, on the
# files of examples/, and checks what it leaves behind.
# Usage: first_analysis.sh <zelcor binary> <source folder>
#
# The commands are the indented lines that follow the line
# "<!-- first analysis: commands -->" in README.md; the excerpt they must print
# is the indented block after "<!-- first analysis: results -->" (a line "..."
# stands for lines left out).  The commands run in a copy of the checkout that
# holds examples/ and build/release/zelcor (the binary under test), with a
# fresh home folder, so "~/zelcor-first" is new.
set -u

zelcor=$1
src=$2
[ -x "$zelcor" ] || { echo "no program at $zelcor" >&2; exit 2; }
[ -f "$src/README.md" ] || { echo "no README.md in $src" >&2; exit 2; }
zelcor=$(cd "$(dirname "$zelcor")" && pwd)/$(basename "$zelcor")
src=$(cd "$src" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/zelcor_first.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failed=1; }
failed=0

# The indented block that follows a marker line of README.md, unindented.
block() {
  awk -v marker="$1" '
    $0 == marker { on = 1; next }
    on && /^    / { print substr($0, 5); got = 1; next }
    on && got && !/^[[:space:]]*$/ { exit }
  ' "$src/README.md"
}
block "<!-- first analysis: commands -->" > "$work/commands.sh"
block "<!-- first analysis: results -->" > "$work/excerpt.txt"
[ -s "$work/commands.sh" ] || { echo "no first-analysis commands in README.md"; exit 1; }
[ -s "$work/excerpt.txt" ] || { echo "no first-analysis results in README.md"; exit 1; }

mkdir -p "$work/checkout/build/release" "$work/home"
cp -R "$src/examples" "$work/checkout/examples"
ln -s "$zelcor" "$work/checkout/build/release/zelcor"

# The commands run as a user runs them, with the threads the program chooses.
(cd "$work/checkout" && HOME="$work/home" timeout 600 sh -e "$work/commands.sh" \
   > "$work/stdout" 2> "$work/stderr")
status=$?
[ "$status" -eq 0 ] || fail "the commands ended with status $status"

scratch=$work/home/zelcor-first
results=$scratch/meadowTolvak.txt
ranking=$scratch/meadowChRank_TDAP_TCAP.txt

# The program writes into the scratch folder only.
extra=$(cd "$work/checkout" && find . -mindepth 1 ! -path './examples*' ! -path './build*')
[ -z "$extra" ] || fail "files written into the checkout: $extra"
for f in meadowFormda.txt meadowTrk.txt meadowTolvak.txt meadowRDa.txt meadowChRank_TDAP_TCAP.txt; do
  [ -f "$scratch/$f" ] || fail "missing $f in the scratch folder"
done

# Every line of the README excerpt is printed by the commands (runs of blanks
# and tabs count as one blank).
squeeze() { tr -s ' \t' '  ' < "$1" | sed 's/ $//'; }
squeeze "$work/stdout" > "$work/printed.txt"
squeeze "$work/excerpt.txt" | while IFS= read -r line; do
  [ "$line" = "..." ] && continue
  grep -qxF -- "$line" "$work/printed.txt" || { echo "FAIL: README line not printed: $line"; exit 1; }
done || failed=1

# The results file holds every statistic of this analysis (three quantitative
# traits, environment and phylogeny) with an observed value and a P-value; with
# 999 iterations, the observed data counting as one, every P-value is k/999
# with k from 1 to 999.
if [ -f "$results" ]; then
  cat > "$work/labels.txt" <<'EOF'
Convergence (TCAP): r(TE)
Both TCAP and Divergence (TDAP): r(XE)
TDAP: r(XE.T)
Alpha divergence (correlation between ecosystem variables and Rao entropy): r(RE)
Beta divergence indicated by partial correlation: r(XE.TR)
r(TY)
r(XY)
r(XY_T)
r(XY_TR)
r(RY)
Phylogenetic signal at OTU (species) level ro(BF)
Correlation of PSAP to ecological variables: ro(PE)
Correlation of PSAP to TCAP: ro(PT)
Correlation of PSAP to both TCAP and TDAP: ro(PX)
Correlation of PSAP to TDAP: ro(PX.T)
Removing phylogeny from TCAP: ro(TE.P)
Removing phylogeny from both TCAP and TDAP: ro(XE.P)
Removing phylogeny from TDAP: ro(XE.TP)
Removing TCAP from phylogeny: ro(PE.T)
Removing TCAP and TDAP from phylogeny: ro(PE.X)
Alpha divergence (correlation between environmental variables and Rao entropy based on phylogeny): r(FE)
EOF
  awk -F '\t' '
    NR == FNR { want[$0] = 1; order[++n] = $0; next }
    $3 == "P=" {
      label = $1; sub(/ *= *$/, "", label)
      if (!(label in want)) next
      seen[label]++
      k = $4 * 999
      if ($2 !~ /^-?[0-9.]+(e-?[0-9]+)?$/ || k < 0.999 || k > 999.001 || (k - int(k + 0.5)) ^ 2 > 1e-6)
        { printf "FAIL: bad value or P-value: %s\n", $0; bad = 1 }
    }
    END {
      for (i = 1; i <= n; i++) if (seen[order[i]] != 1) { printf "FAIL: %d lines for %s\n", seen[order[i]], order[i]; bad = 1 }
      exit bad
    }' "$work/labels.txt" "$results" || failed=1
  grep -qx "Number of iterations for permutation tests: 999" "$results" || fail "no iteration count 999 in the results"
  grep -qx "Random generator seed: 1234" "$results" || fail "no seed 1234 in the results"
fi

# The ranking scored every subset of one and of two of the four traits.
if [ -f "$ranking" ]; then
  for size in 1 2; do
    grep -q "^Ranking criterion value, and optimal subset with $size traits: " "$ranking" \
      || fail "no best subset of $size traits in the ranking"
  done
  scored=$(awk '/^Trait subsets with maximum partial correlation/ { on = 1; next }
                on && /^TRC/ { next } on && /^$/ { exit } on { n++ } END { print n + 0 }' "$ranking")
  [ "$scored" -eq 10 ] || fail "the ranking lists $scored subsets, expected 10"
fi

if [ "$failed" -ne 0 ]; then
  echo "--- commands ---"; cat "$work/commands.sh"
  echo "--- stdout ---"; cat "$work/stdout"
  echo "--- stderr ---"; tail -n 40 "$work/stderr"
fi
exit "$failed"
