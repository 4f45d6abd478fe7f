#!/usr/bin/python3
"""Writes a benchmark workbook of mixed cells, shaped like what the
spreadsheet application saves: shared strings, numbers with formats, dates,
formulas with cached values (plain and shared), booleans.

    make_workbook.py CELLS OUT.xlsx [--sheets N] [--values-only]

CELLS is the number of cells per sheet (10 columns per row). --values-only
stores the formula columns' results as plain values: a workbook without
formulas, to tell the calculation's cost from the rest."""

import argparse
import random
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml."
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
WORDS = ["FLOWERS", "Call", "Acme Corp", "1-800-GOT-JUNK", "Main Street", "Order", "Paid",
         "Pending", "North", "South", "Invoice", "Phone", "Contact", "Delivery", "Smith"]
COLUMNS = "ABCDEFGHIJ"


def sheet_xml(rows, rng, strings, index, values_only=False):
    out = [HEAD, f'<worksheet xmlns="{MAIN}" xmlns:r="{REL}"><dimension ref="A1:J{rows}"/>'
           '<sheetViews><sheetView workbookViewId="0"/></sheetViews>'
           '<sheetFormatPr defaultRowHeight="15"/><sheetData>']
    for r in range(1, rows + 1):
        out.append(f'<row r="{r}" spans="1:10">')
        # A text, B text with digits, C number, D currency, E percent, F date,
        # G boolean, H shared formula, I formula with text result, J number.
        a = index(f"{rng.choice(WORDS)} {r % 97}")
        b = index(f"1-800-{rng.choice(WORDS).upper()}")
        out.append(f'<c r="A{r}" t="s"><v>{a}</v></c><c r="B{r}" t="s"><v>{b}</v></c>')
        out.append(f'<c r="C{r}"><v>{rng.randint(1, 99999)}</v></c>')
        out.append(f'<c r="D{r}" s="1"><v>{rng.randint(0, 1000000) / 100}</v></c>')
        out.append(f'<c r="E{r}" s="2"><v>{rng.random():.4f}</v></c>')
        out.append(f'<c r="F{r}" s="3"><v>{rng.randint(36526, 47000)}</v></c>')
        out.append(f'<c r="G{r}" t="b"><v>{r % 2}</v></c>')
        if values_only:
            out.append(f'<c r="H{r}"><v>{r * 2}</v></c>')
            out.append(f'<c r="I{r}" t="inlineStr"><is><t>Row{r}x</t></is></c>')
        elif r == 1:
            out.append(f'<c r="H1"><f t="shared" ref="H1:H{rows}" si="0">C1*2</f><v>0</v></c>')
        else:
            out.append(f'<c r="H{r}"><f t="shared" si="0"/><v>{r * 2}</v></c>')
        if not values_only:
            out.append(f'<c r="I{r}" t="str"><f>A{r}&amp;"x"</f><v>Row{r}x</v></c>')
        out.append(f'<c r="J{r}" s="4"><v>{rng.random() * 1000:.3f}</v></c>')
        out.append("</row>")
    out.append('</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" '
               'header="0.3" footer="0.3"/></worksheet>')
    return "".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cells", type=int)
    parser.add_argument("out")
    parser.add_argument("--sheets", type=int, default=1)
    parser.add_argument("--values-only", action="store_true")
    args = parser.parse_args()
    rng = random.Random(1)
    rows = max(1, args.cells // len(COLUMNS))
    strings, positions = [], {}

    def index(text):
        if text not in positions:
            positions[text] = len(strings)
            strings.append(text)
        return positions[text]

    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        sheets = [sheet_xml(rows, rng, strings, index, args.values_only) for _ in range(args.sheets)]
        types = [f'{HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 f'<Override PartName="/xl/workbook.xml" ContentType="{CT}sheet.main+xml"/>'
                 f'<Override PartName="/xl/styles.xml" ContentType="{CT}styles+xml"/>'
                 f'<Override PartName="/xl/sharedStrings.xml" ContentType="{CT}sharedStrings+xml"/>']
        rels = [f'{HEAD}<Relationships xmlns="{PKG}">'
                f'<Relationship Id="rIdS" Type="{REL}/styles" Target="styles.xml"/>'
                f'<Relationship Id="rIdT" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>']
        entries = []
        for n in range(1, args.sheets + 1):
            types.append(f'<Override PartName="/xl/worksheets/sheet{n}.xml" ContentType="{CT}worksheet+xml"/>')
            rels.append(f'<Relationship Id="rId{n}" Type="{REL}/worksheet" Target="worksheets/sheet{n}.xml"/>')
            entries.append(f'<sheet name="Sheet{n}" sheetId="{n}" r:id="rId{n}"/>')
        z.writestr("[Content_Types].xml", "".join(types) + "</Types>")
        z.writestr("_rels/.rels", f'{HEAD}<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                   f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}"><bookViews>'
                   f'<workbookView activeTab="0"/></bookViews><sheets>{"".join(entries)}</sheets>'
                   '<calcPr calcId="191029"/></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", "".join(rels) + "</Relationships>")
        z.writestr("xl/styles.xml", f'{HEAD}<styleSheet xmlns="{MAIN}"><numFmts count="2">'
                   '<numFmt numFmtId="164" formatCode="&quot;$&quot;#,##0.00"/>'
                   '<numFmt numFmtId="165" formatCode="0.000"/></numFmts>'
                   '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
                   '<fills count="2"><fill><patternFill patternType="none"/></fill>'
                   '<fill><patternFill patternType="gray125"/></fill></fills>'
                   '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
                   '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                   '<cellXfs count="5"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
                   '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                   '<xf numFmtId="10" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                   '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                   '<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                   '</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/>'
                   '</cellStyles></styleSheet>')
        for n, xml in enumerate(sheets, 1):
            z.writestr(f"xl/worksheets/sheet{n}.xml", xml)
        sst = [f'{HEAD}<sst xmlns="{MAIN}" count="{2 * rows * args.sheets}" uniqueCount="{len(strings)}">']
        sst.extend(f"<si><t>{s}</t></si>" for s in strings)
        z.writestr("xl/sharedStrings.xml", "".join(sst) + "</sst>")


if __name__ == "__main__":
    main()
