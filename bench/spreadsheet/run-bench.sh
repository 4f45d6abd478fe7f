#!/bin/sh
# Makes the benchmark workbooks (10 thousand, 200 thousand, 1 million and
# 3 million mixed cells, the million also without formulas and as .ods when
# LibreOffice is there,
# and ten sheets of 1 million cells for the active-sheet case) and converts
# each with phonalyx_bench_convert; then times phonalyx-convert on twenty
# workbooks of 200 thousand cells with --jobs 1 and --jobs 2. Each figure
# comes with the machine's load average, as a busy machine slows them all.
#
#     run-bench.sh BUILD_DIR [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=$(find "$1" -name phonalyx_bench_convert -type f | head -n 1)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
seconds() { sed -n 's/.* converted in \([0-9.]*\) s.*/\1/p'; }
load() { echo "(load $(cut -d' ' -f1 /proc/loadavg))"; }
for cells in 10000 200000 1000000 3000000; do
    [ -f "$work/mixed-$cells.xlsx" ] || /usr/bin/python3 "$here/make_workbook.py" "$cells" "$work/mixed-$cells.xlsx"
    line=$("$bench" "$work/mixed-$cells.xlsx")
    echo "$(load) $line"
    if [ "$cells" -eq 1000000 ]; then one=$(echo "$line" | seconds); fi
done
# The same million cells without formulas: what the calculation costs.
[ -f "$work/values-1000000.xlsx" ] || /usr/bin/python3 "$here/make_workbook.py" 1000000 "$work/values-1000000.xlsx" --values-only
echo "$(load) $("$bench" "$work/values-1000000.xlsx")"
# The same million cells as an OpenDocument spreadsheet, saved by LibreOffice.
if command -v soffice >/dev/null 2>&1; then
    [ -f "$work/mixed-1000000.ods" ] || soffice --headless --norestore \
        "-env:UserInstallation=file://$work/lo-profile" --convert-to ods --outdir "$work" \
        "$work/mixed-1000000.xlsx" >/dev/null 2>&1
    "$bench" "$work/mixed-1000000.ods"
fi
[ -f "$work/ten-sheets.xlsx" ] || /usr/bin/python3 "$here/make_workbook.py" 1000000 "$work/ten-sheets.xlsx" --sheets 10
line=$("$bench" "$work/ten-sheets.xlsx" --active)
echo "$line"
# The other nine sheets are scanned for the shared strings that the active
# sheet's cells no longer use; the whole should cost well under two sheets.
awk -v ten="$(echo "$line" | seconds)" -v one="$one" \
    'BEGIN { printf "active sheet of ten: %.3f s, %.2f times one sheet of the same size\n", ten, ten / one }'

# Files at once: twenty workbooks of 200 thousand cells, one job and two.
convert=$(find "$1" -name phonalyx-convert -type f | head -n 1)
if [ -n "$convert" ]; then
    mkdir -p "$work/twenty"
    for i in $(seq -w 1 20); do
        [ -f "$work/twenty/book$i.xlsx" ] || cp "$work/mixed-200000.xlsx" "$work/twenty/book$i.xlsx"
    done
    elapsed() {
        rm -rf "$work/twenty-out" && mkdir -p "$work/twenty-out"
        start=$(date +%s.%N)
        "$convert" --jobs "$1" --out "$work/twenty-out" "$work/twenty" >/dev/null
        awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { printf "%.3f", end - start }'
    }
    loadOne=$(load)
    jobsOne=$(elapsed 1)
    loadTwo=$(load)
    jobsTwo=$(elapsed 2)
    echo "$loadOne twenty workbooks of 200000 cells, --jobs 1: $jobsOne s"
    echo "$loadTwo twenty workbooks of 200000 cells, --jobs 2: $jobsTwo s"
    awk -v one="$jobsOne" -v two="$jobsTwo" 'BEGIN { printf "--jobs 2: %.2f times as fast as --jobs 1\n", one / two }'
fi
