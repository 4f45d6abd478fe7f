#!/usr/bin/python3
"""Writes the formula benchmark workbook: a sheet of CELLS cells, 10 columns
per row, where one cell in ten (column J) is a formula over cells of its row
that the conversion writes: text (A&" "&B), lookup (VLOOKUP of E in a table
on a second sheet), arithmetic (C*2+G) and date (TEXT of D) formulas, each in
a block of rows stored as one shared formula, as the application saves a
formula filled down. With --no-formulas column J holds the same results as
constants: the reference the formula conversion is measured against.

    make_formula_workbook.py CELLS OUT.xlsx [--no-formulas]"""

import argparse
import datetime
import random
import zipfile
from xml.sax.saxutils import escape

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml."
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
FIRST = ["Anna", "Bruno", "Chloe", "Dmitri", "Elena", "Farid", "Grace", "Hugo"]
LAST = ["Smith", "Jones", "Garcia", "Kowalski", "Nguyen", "Okafor", "Rossi", "Meyer"]
CODES = [f"K{chr(65 + i // 26)}{chr(65 + i % 26)}" for i in range(100)]


def cell_text(ref, text):
    return f'<c r="{ref}" t="inlineStr"><is><t>{escape(text)}</t></is></c>'


def data_sheet(rows, rng, formulas):
    out = [HEAD, f'<worksheet xmlns="{MAIN}"><dimension ref="A1:J{rows}"/><sheetData>']
    block = max(1, rows // 4)
    for r in range(1, rows + 1):
        first, last = rng.choice(FIRST), rng.choice(LAST)
        number, other = rng.randint(1, 9999), rng.randint(1, 99)
        serial = rng.randint(36526, 47000)
        code = rng.choice(CODES)
        out.append(f'<row r="{r}">')
        out.append(cell_text(f"A{r}", first) + cell_text(f"B{r}", last))
        out.append(f'<c r="C{r}"><v>{number}</v></c><c r="D{r}" s="1"><v>{serial}</v></c>')
        out.append(cell_text(f"E{r}", code) + cell_text(f"F{r}", "Order " + code))
        out.append(f'<c r="G{r}"><v>{other}</v></c>')
        out.append(cell_text(f"H{r}", "Call 1-800-FLOWERS") + cell_text(f"I{r}", "Paid"))
        kind = min(3, (r - 1) // block)
        if kind == 0:
            text, value, t = 'A{0}&" "&B{0}', f"{first} {last}", "str"
        elif kind == 1:
            text, value, t = 'VLOOKUP(E{0},Codes!$A$1:$B$100,2,FALSE)', "Value of " + code, "str"
        elif kind == 2:
            text, value, t = "C{0}*2+G{0}", str(number * 2 + other), None
        else:
            day = datetime.date(1899, 12, 30) + datetime.timedelta(days=serial)
            text, value, t = 'TEXT(D{0},"yyyy-mm-dd")', day.isoformat(), "str"
        type_attr = f' t="{t}"' if t else ""
        if not formulas:
            out.append(cell_text(f"J{r}", value) if t else f'<c r="J{r}"><v>{value}</v></c>')
        elif r == 1 or (r - 1) % block == 0 and kind == (r - 1) // block:
            last_row = rows if kind == 3 else min(rows, (kind + 1) * block)
            out.append(f'<c r="J{r}"{type_attr}><f t="shared" ref="J{r}:J{last_row}" si="{kind}">'
                       f'{escape(text.format(r))}</f><v>{escape(value)}</v></c>')
        else:
            out.append(f'<c r="J{r}"{type_attr}><f t="shared" si="{kind}"/><v>{escape(value)}</v></c>')
        out.append("</row>")
    out.append("</sheetData></worksheet>")
    return "".join(out)


def codes_sheet():
    rows = "".join(f'<row r="{i + 1}">{cell_text(f"A{i + 1}", c)}{cell_text(f"B{i + 1}", "Value of " + c)}</row>'
                   for i, c in enumerate(CODES))
    return f'{HEAD}<worksheet xmlns="{MAIN}"><sheetData>{rows}</sheetData></worksheet>'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cells", type=int)
    parser.add_argument("out")
    parser.add_argument("--no-formulas", action="store_true")
    args = parser.parse_args()
    rows = max(4, args.cells // 10)
    rng = random.Random(7)
    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("[Content_Types].xml",
                   f'{HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   f'<Override PartName="/xl/workbook.xml" ContentType="{CT}sheet.main+xml"/>'
                   f'<Override PartName="/xl/styles.xml" ContentType="{CT}styles+xml"/>'
                   f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{CT}worksheet+xml"/>'
                   f'<Override PartName="/xl/worksheets/sheet2.xml" ContentType="{CT}worksheet+xml"/></Types>')
        z.writestr("_rels/.rels", f'{HEAD}<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                   f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                   '<sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Codes" sheetId="2" r:id="rId2"/>'
                   '</sheets><calcPr calcId="191029"/></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   f'{HEAD}<Relationships xmlns="{PKG}">'
                   f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
                   f'<Relationship Id="rId2" Type="{REL}/worksheet" Target="worksheets/sheet2.xml"/>'
                   f'<Relationship Id="rId3" Type="{REL}/styles" Target="styles.xml"/></Relationships>')
        z.writestr("xl/styles.xml", f'{HEAD}<styleSheet xmlns="{MAIN}">'
                   '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
                   '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
                   '<borders count="1"><border/></borders>'
                   '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                   '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
                   '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                   '</cellXfs></styleSheet>')
        z.writestr("xl/worksheets/sheet1.xml", data_sheet(rows, rng, not args.no_formulas))
        z.writestr("xl/worksheets/sheet2.xml", codes_sheet())


if __name__ == "__main__":
    main()
