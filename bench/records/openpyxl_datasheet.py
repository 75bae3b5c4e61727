"""Writes a register-like "Data" sheet with openpyxl and prints the seconds it took.

Usage: openpyxl_datasheet.py <rows> <file.xlsx>
The cells mirror the register's: texts, numbers with number formats, and date cells.
"""
import datetime
import sys
import time

import openpyxl
from openpyxl.styles import Alignment


def main(rows, path):
    start = time.perf_counter()
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Data"
    centred = Alignment(horizontal="center", vertical="center")
    first = datetime.date(2024, 6, 15)
    for r in range(rows):
        row = r + 4
        day = first - datetime.timedelta(days=r % 730)
        values = [
            day.strftime("%Y-%m-%d") + " 09:15", "F%06d" % r, "Name%d" % r, "Surname%d" % r, "ID%d" % r,
            "H%d" % r, 34, datetime.date(1990, 3, 20), "32w 0d", day + datetime.timedelta(days=56), 31.0, 1,
            0.4 + (r % 50) / 100.0, 140.0, 1.2, 4.5, "Normal Result", "Green", "Continue routine antenatal care",
            "note %d" % r,
        ]
        for column, value in enumerate(values, start=1):
            cell = sheet.cell(row=row, column=column, value=value)
            if column in (2, 7, 9, 11, 12):
                cell.alignment = centred
            if column in (8, 10):
                cell.number_format = "yyyy-mm-dd"
            elif column in (13, 15, 16):
                cell.number_format = "0.00"
            elif column in (11, 12, 14):
                cell.number_format = "0"
    book.save(path)
    print(time.perf_counter() - start)


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
