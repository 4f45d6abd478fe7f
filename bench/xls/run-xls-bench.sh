#!/bin/sh
# Makes a workbook of 65,536 rows x 16 mixed columns as .xlsx, has
# LibreOffice save it as .xls (an independent writer of the format), then in
# one run converts both with every cell in scope and times a LibreOffice
# headless round trip (open and save as .xls) of the same .xls.
#
#     run-xls-bench.sh BUILD_DIR [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=$(find "$1" -name phonalyx_bench_xls -type f | head -n 1)
work=${2:-$(mktemp -d)}
mkdir -p "$work/lo" "$work/profile"
lo() {
    soffice --headless --norestore "-env:UserInstallation=file://$work/profile" "$@" >/dev/null 2>&1
}
[ -f "$work/mixed.xlsx" ] || /usr/bin/python3 "$here/make_mixed_xlsx.py" 65536 "$work/mixed.xlsx"
[ -f "$work/mixed.xls" ] || { lo --convert-to xls --outdir "$work/lo" "$work/mixed.xlsx"; mv "$work/lo/mixed.xls" "$work/mixed.xls"; }
"$bench" "$work/mixed.xls" "$work/converted.xls"
"$bench" "$work/mixed.xlsx" "$work/converted.xlsx"
start=$(date +%s%N)
lo --convert-to xls:"MS Excel 97" --outdir "$work/lo" "$work/mixed.xls"
end=$(date +%s%N)
echo "LibreOffice headless round trip of mixed.xls (open, save as .xls): $(( (end - start) / 1000000 )) ms"
