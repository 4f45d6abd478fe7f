#!/usr/bin/python3
"""Writes the legacy-format benchmark's workbook: ROWS rows of 16 mixed
columns (texts, phone-like texts, numbers in several formats, dates,
booleans, a shared formula and a formula with a text result), as an .xlsx
that LibreOffice then saves as .xls.

    make_mixed_xlsx.py ROWS OUT.xlsx"""

import random
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml."
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
WORDS = ["FLOWERS", "Call", "Acme Corp", "1-800-GOT-JUNK", "Main Street", "Order", "Paid",
         "Pending", "North", "South", "Invoice", "Phone", "Contact", "Delivery", "Smith"]


def main():
    rows, out_path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(7)
    strings, positions = [], {}

    def s(text):
        if text not in positions:
            positions[text] = len(strings)
            strings.append(text)
        return positions[text]

    sheet = [HEAD, f'<worksheet xmlns="{MAIN}"><dimension ref="A1:P{rows}"/><sheetData>']
    for r in range(1, rows + 1):
        w = rng.choice(WORDS)
        cells = [
            f'<c r="A{r}" t="s"><v>{s(f"{w} {r % 97}")}</v></c>',
            f'<c r="B{r}" t="s"><v>{s("1-800-" + rng.choice(WORDS).upper())}</v></c>',
            f'<c r="C{r}"><v>{rng.randint(1, 99999)}</v></c>',
            f'<c r="D{r}" s="1"><v>{rng.randint(0, 1000000) / 100}</v></c>',
            f'<c r="E{r}" s="2"><v>{rng.random():.4f}</v></c>',
            f'<c r="F{r}" s="3"><v>{rng.randint(36526, 47000)}</v></c>',
            f'<c r="G{r}" t="b"><v>{r % 2}</v></c>',
            (f'<c r="H1"><f t="shared" ref="H1:H{rows}" si="0">C1*2</f><v>0</v></c>' if r == 1
             else f'<c r="H{r}"><f t="shared" si="0"/><v>{r * 2}</v></c>'),
            f'<c r="I{r}" t="str"><f>A{r}&amp;"x"</f><v>{w} {r % 97}x</v></c>',
            f'<c r="J{r}" s="4"><v>{rng.random() * 1000:.3f}</v></c>',
            f'<c r="K{r}" t="s"><v>{s(rng.choice(WORDS) + " " + rng.choice(WORDS))}</v></c>',
            f'<c r="L{r}" t="s"><v>{s("Ref " + str(rng.randint(1, 5000)))}</v></c>',
            f'<c r="M{r}"><v>{rng.randint(-500, 500)}</v></c>',
            f'<c r="N{r}" s="1"><v>{rng.randint(0, 99999) / 100}</v></c>',
            f'<c r="O{r}" t="s"><v>{s(rng.choice(WORDS).lower())}</v></c>',
            f'<c r="P{r}" s="3"><v>{rng.randint(36526, 47000) + 0.5}</v></c>',
        ]
        sheet.append(f'<row r="{r}">' + "".join(cells) + "</row>")
    sheet.append("</sheetData></worksheet>")

    sst = [HEAD, f'<sst xmlns="{MAIN}" count="{len(strings)}" uniqueCount="{len(strings)}">']
    sst += [f"<si><t>{t}</t></si>" for t in strings]
    sst.append("</sst>")
    styles = (HEAD + f'<styleSheet xmlns="{MAIN}"><numFmts count="1">'
              '<numFmt numFmtId="164" formatCode="&quot;$&quot;#,##0.00"/></numFmts>'
              '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
              '<fills count="2"><fill><patternFill patternType="none"/></fill>'
              '<fill><patternFill patternType="gray125"/></fill></fills>'
              '<borders count="1"><border/></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="5"><xf numFmtId="0" xfId="0"/><xf numFmtId="164" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="10" xfId="0" applyNumberFormat="1"/><xf numFmtId="14" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="4" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>')
    with zipfile.ZipFile(out_path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("[Content_Types].xml",
                   f'{HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   f'<Override PartName="/xl/workbook.xml" ContentType="{CT}sheet.main+xml"/>'
                   f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{CT}worksheet+xml"/>'
                   f'<Override PartName="/xl/styles.xml" ContentType="{CT}styles+xml"/>'
                   f'<Override PartName="/xl/sharedStrings.xml" ContentType="{CT}sharedStrings+xml"/></Types>')
        z.writestr("_rels/.rels", f'{HEAD}<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                   f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                   '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   f'{HEAD}<Relationships xmlns="{PKG}">'
                   f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
                   f'<Relationship Id="rId2" Type="{REL}/styles" Target="styles.xml"/>'
                   f'<Relationship Id="rId3" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
                   '</Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", "".join(sheet))
        z.writestr("xl/sharedStrings.xml", "".join(sst))
        z.writestr("xl/styles.xml", styles)


if __name__ == "__main__":
    main()
