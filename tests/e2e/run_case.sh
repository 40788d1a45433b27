#!/bin/sh
# Runs one end-to-end case of zelcor and compares what it did with what the
# case expects.  Usage: run_case.sh <zelcor binary> <case folder>
# The format of a case folder is described in README.md next to this script.
set -u

zelcor=$1
case_dir=$2
[ -x "$zelcor" ] || { echo "no program at $zelcor" >&2; exit 2; }
[ -d "$case_dir" ] || { echo "no case folder $case_dir" >&2; exit 2; }
# The run happens in another folder: make both paths absolute.
zelcor=$(cd "$(dirname "$zelcor")" && pwd)/$(basename "$zelcor")
case_dir=$(cd "$case_dir" && pwd)
[ -f "$case_dir/answers.txt" ] || { echo "no answers.txt in $case_dir" >&2; exit 2; }
[ -f "$case_dir/expect/status" ] || { echo "no expect/status in $case_dir" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zelcor_e2e.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

# Input files: everything of the case but answers.txt and expect/.
for f in "$case_dir"/* "$case_dir"/.[!.]*; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  [ "$name" = answers.txt ] || [ "$name" = expect ] || cp -R "$f" "$work/"
done

# The run, with the threads the program chooses from its preferences (all
# processors unless a case sets them); a time limit keeps a program that waits
# on its input from hanging the suite.
(cd "$work" && timeout 120 "$zelcor" \
   < "$case_dir/answers.txt" > "$work/.stdout" 2> "$work/.stderr")
status=$?

# Time stamps (the 24-character calendar text) and elapsed times vary by run.
mask() {
  sed -e 's/[A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9][0-9][0-9][0-9]/<TIMESTAMP>/g' \
      -e 's/\(Elapsed time[^0-9]*\)[-+0-9.eE]*/\1<SECONDS>/g' "$1"
}

failed=0
expected_status=$(tr -d ' \n\r' < "$case_dir/expect/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi

# Files the session must not leave, one name a line.
if [ -f "$case_dir/expect/absent" ]; then
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    if [ -e "$work/$name" ]; then
      echo "file left that must be absent: $name"
      failed=1
    fi
  done < "$case_dir/expect/absent"
fi

for f in "$case_dir"/expect/*; do
  name=$(basename "$f")
  case $name in
    status|absent) continue ;;
    stdout) actual=$work/.stdout ;;
    stderr) actual=$work/.stderr ;;
    *) actual=$work/$name ;;
  esac
  if [ ! -f "$actual" ]; then
    echo "missing file: $name"
    failed=1
    continue
  fi
  mask "$f" > "$work/.expected"
  mask "$actual" > "$work/.actual"
  if ! diff -u --text "$work/.expected" "$work/.actual" > "$work/.diff"; then
    echo "difference in $name:"
    cat "$work/.diff"
    failed=1
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "--- stdout ---"; cat "$work/.stdout"
  echo "--- stderr ---"; cat "$work/.stderr"
fi
exit "$failed"
