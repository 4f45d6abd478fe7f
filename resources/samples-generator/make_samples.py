#!/usr/bin/python3
"""Writes the sample workbooks that ship in resources/Samples.

Run it with Debian's python3-openpyxl after changing the samples and commit
the output together with this script; builds use the committed files:

    /usr/bin/python3 resources/samples-generator/make_samples.py

The output is byte-for-byte the same on every run: document properties carry a
fixed date, every zip entry a fixed time stamp, and formula cells the results
a spreadsheet would have cached, so that the samples show those results before
any recalculation.
"""

import datetime
import io
import pathlib
import re
import sys
import zipfile

import openpyxl
from openpyxl.styles import Alignment, Font, PatternFill

FIXED_DATE = datetime.datetime(2021, 8, 31, 9, 0, 0)
ZIP_TIME = (2021, 8, 31, 9, 0, 0)
HEADER_FONT = Font(bold=True)
HEADER_FILL = PatternFill("solid", fgColor="DDEBF7")


def new_workbook():
    wb = openpyxl.Workbook()
    wb.properties.creator = "Phonalyx"
    wb.properties.lastModifiedBy = "Phonalyx"
    wb.properties.created = FIXED_DATE
    wb.properties.modified = FIXED_DATE
    return wb


def write_table(ws, header, rows, widths):
    ws.append(header)
    for cell in ws[1]:
        cell.font = HEADER_FONT
        cell.fill = HEADER_FILL
    for row in rows:
        ws.append(row)
    for column, width in zip("ABCDEFGH", widths):
        ws.column_dimensions[column].width = width
    ws.freeze_panes = "A2"


def vanity_numbers():
    wb = new_workbook()
    ws = wb.active
    ws.title = "Vanity Numbers"
    write_table(ws, ["Business", "Vanity number", "What it spells"], [
        ["Flower delivery", "1-800-FLOWERS", "FLOWERS"],
        ["Plumbing emergency line", "1-800-PLUMBER", "PLUMBER"],
        ["City taxi", "1-877-TAXI-NOW", "TAXI NOW"],
        ["Pizza by the slice", "1-888-GET-PIZZA", "GET PIZZA"],
        ["Family dentist", "1-866-DENTIST", "DENTIST"],
        ["Lost and found desk", "555-FIND-IT", "FIND IT"],
        ["Weather recording", "1-900-WEATHER", "WEATHER"],
        ["Locksmith, 24 hours", "1-800-LOCKOUT", "LOCKOUT"],
        ["Bookshop hotline", "(555) READ-MORE", "READ MORE"],
        ["Help desk, extension", "1-800-HELP-NOW ext. 12", "HELP NOW"],
        ["Already in digits", "1-800-356-9377", "(no letters: the cell empties)"],
        ["Lower case letters", "1-800-call-joe", "CALL JOE"],
    ], [28, 26, 30])
    return wb


def contact_book():
    wb = new_workbook()
    header = ["Name", "Phone", "Email", "City"]
    widths = [22, 20, 30, 16]
    friends = wb.active
    friends.title = "Friends"
    write_table(friends, header, [
        ["Ada Lindqvist", "555-0142", "ada@mail.example.com", "Malmo"],
        ["Bruno Okafor", "555-CALL-BRU", "bruno@mail.example.com", "Lagos"],
        ["Chiara Conti", "+39 555 0199", "chiara@mail.example.com", "Torino"],
        ["Dmitri Volkov", "555-DIMA", "dmitri@mail.example.com", "Riga"],
    ], widths)
    work = wb.create_sheet("Work")
    write_table(work, header, [
        ["Front desk", "1-800-OFFICE-1", "desk@work.example.com", "Boston"],
        ["IT support", "1-888-FIX-MY-PC", "it@work.example.com", "Boston"],
        ["Payroll", "555-PAY-DAY", "payroll@work.example.com", "Denver"],
    ], widths)
    services = wb.create_sheet("Services")
    write_table(services, header, [
        ["Vet clinic", "1-800-PET-CARE", "vet@services.example.com", "Austin"],
        ["Car repair", "555-FIX-CARS", "garage@services.example.com", "Austin"],
        ["Cinema", "555-MOVIES", "tickets@services.example.com", "Austin"],
    ], widths)
    return wb


# Formula cells of the formats sheet and the values a spreadsheet caches for
# them: (type, text of <v>); "n" number, "b" boolean, "str" text.
FORMAT_CACHE = {
    "B10": ("n", "44469"),            # =B2+30, shown as a date
    "B11": ("n", "0.75"),             # =B3+TIME(6,0,0)
    "B12": ("n", "1469.496"),         # =B4*1.2
    "B13": ("b", "1"),                # =B5>0.1
    "B14": ("str", "CALL ME"),        # =UPPER("call me")
    "B15": ("str", "1-800-FLOWERS"),  # ="1-800-"&"FLOWERS"
}


def formats_showcase():
    wb = new_workbook()
    ws = wb.active
    ws.title = "Formats"
    ws.append(["What the cell holds", "Shown as", "Number format"])
    for cell in ws[1]:
        cell.font = HEADER_FONT
        cell.fill = HEADER_FILL
    rows = [
        ("A date", datetime.date(2021, 8, 31), "d mmmm yyyy"),
        ("A time", datetime.time(12, 0, 0), "h:mm AM/PM"),
        ("Currency", 1224.58, '"$"#,##0.00'),
        ("A percentage", 0.125, "0.0%"),
        ("A boolean", True, None),
        ("Another boolean", False, None),
        ("A plain number", 42, None),
        ("Text with letters", "Open 24 hours", None),
        ("Formula: date plus 30 days", "=B2+30", "yyyy-mm-dd"),
        ("Formula: time plus 6 hours", "=B3+TIME(6,0,0)", "hh:mm"),
        ("Formula: price with tax", "=B4*1.2", '"$"#,##0.00'),
        ("Formula: a comparison", "=B5>0.1", None),
        ("Formula: text", '=UPPER("call me")', None),
        ("Formula: joined text", '="1-800-"&"FLOWERS"', None),
    ]
    for label, value, number_format in rows:
        ws.append([label, value, number_format or "General"])
        if number_format:
            ws.cell(row=ws.max_row, column=2).number_format = number_format
    for cell in ws["B"]:
        cell.alignment = Alignment(horizontal="right")
    ws.column_dimensions["A"].width = 30
    ws.column_dimensions["B"].width = 20
    ws.column_dimensions["C"].width = 18
    return wb, {"xl/worksheets/sheet1.xml": FORMAT_CACHE}


def with_cached_values(xml, cache):
    for ref, (kind, value) in cache.items():
        pattern = re.compile(r'<c r="%s"([^>]*)><f>(.*?)</f><v\s*/?>(?:</v>)?</c>' % ref)
        typed = "" if kind == "n" else ' t="%s"' % kind
        xml, count = pattern.subn(
            lambda m: '<c r="%s"%s%s><f>%s</f><v>%s</v></c>'
            % (ref, m.group(1), typed, m.group(2), value), xml)
        if count != 1:
            sys.exit("formula cell %s not found in the sheet" % ref)
    return xml


def save_deterministic(wb, path, caches=None):
    """Saves through openpyxl, then rewrites the zip with fixed time stamps
    and the cached formula results filled in."""
    buffer = io.BytesIO()
    wb.save(buffer)
    caches = caches or {}
    with zipfile.ZipFile(buffer) as source, zipfile.ZipFile(
            path, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info.filename)
            if info.filename in caches:
                data = with_cached_values(data.decode("utf-8"),
                                          caches[info.filename]).encode("utf-8")
            entry = zipfile.ZipInfo(info.filename, ZIP_TIME)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            target.writestr(entry, data)


def vanity_csv(path):
    lines = ["Business,Vanity number",
             "Flower delivery,1-800-FLOWERS",
             "City taxi,1-877-TAXI-NOW",
             '"Bookshop, downtown",(555) READ-MORE']
    path.write_bytes(("\r\n".join(lines) + "\r\n").encode("utf-8"))


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "Samples"
    out.mkdir(parents=True, exist_ok=True)
    save_deterministic(vanity_numbers(), out / "Vanity Numbers.xlsx")
    save_deterministic(contact_book(), out / "Contact Book.xlsx")
    workbook, caches = formats_showcase()
    save_deterministic(workbook, out / "Formats Showcase.xlsx", caches)
    vanity_csv(out / "Vanity Numbers.csv")


if __name__ == "__main__":
    main()
