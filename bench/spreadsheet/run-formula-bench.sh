#!/bin/sh
# Makes the formula benchmark workbook (1 million cells, one in ten a
# formula) and its twin without formulas, and times their conversion.
#
#     run-formula-bench.sh BUILD_DIR [WORK_DIR] [CELLS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=$(find "$1" -name phonalyx_bench_formulas -type f | head -n 1)
work=${2:-$(mktemp -d)}
cells=${3:-1000000}
mkdir -p "$work"
[ -f "$work/formulas-$cells.xlsx" ] || /usr/bin/python3 "$here/make_formula_workbook.py" "$cells" "$work/formulas-$cells.xlsx"
[ -f "$work/no-formulas-$cells.xlsx" ] || /usr/bin/python3 "$here/make_formula_workbook.py" "$cells" "$work/no-formulas-$cells.xlsx" --no-formulas
"$bench" "$work/formulas-$cells.xlsx" "$work/no-formulas-$cells.xlsx"
