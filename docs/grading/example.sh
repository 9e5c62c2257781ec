#!/bin/sh
# Makes the README's grading example from real runs: a class of five copies of
# tests/grading/student.c (one right, one with a wrong picture, one crashing,
# one never ending, one saving a file) graded against the right one's picture
# with docs/grading/class.ini, and a recording of tests/grading/animate.c.
# Writes docs/grading/{reference.png,bob-diff.png,animate.gif,summary.csv} and
# the block between the grading-example markers of the README.
#   example.sh TULO_RUN STUDENT_PROGRAM ANIMATE_PROGRAM README
set -eu
run=$1 student=$2 animate=$3 readme=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/class"
for name in ann-good bob-wrong cid-crash dee-hang eve-saver; do cp "$student" "$work/class/$name"; done
cp "$here/class.ini" "$work/"
cd "$work"
"$run" --keys q --shot ref.png class/ann-good >/dev/null
status=0
"$run" --batch class.ini -j 2 --out graded >batch.txt || status=$?
"$run" --record animate.gif "$animate" 150 >/dev/null
cp ref.png "$here/reference.png"
cp graded/bob/diff.png "$here/bob-diff.png"
cp graded/summary.csv "$here/summary.csv"
cp animate.gif "$here/animate.gif"
{
    echo '```console'
    echo '$ tulo-run --batch class.ini -j 2 --out graded'
    cat batch.txt
    echo "\$ echo \$?"
    echo "$status"
    echo '$ cat graded/summary.csv'
    cat graded/summary.csv
    echo '```'
} >block.md
awk -v block="$work/block.md" '
    /<!-- grading-example:end -->/ { while ((getline line < block) > 0) print line; skip = 0 }
    !skip { print }
    /<!-- grading-example:begin -->/ { skip = 1 }
' "$readme" >readme.new
cat readme.new >"$readme"
echo "grading example made in $here and $readme"
