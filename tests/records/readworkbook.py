"""Reads workbooks with openpyxl and prints what the register tests check, as JSON.

Reads one request a line on stdin, {"path": ..., "styles": true|false}, and answers each
with one line of JSON ({"error": ...} when the file cannot be read), so that a test run
starts Python and loads openpyxl once. Without styles only values and types are read."""
import datetime
import json
import re
import sys
import zipfile

import openpyxl


def colour(c):
    if c is None or c.type != "rgb" or c.rgb in (None, "00000000"):
        return None
    return c.rgb[-6:]


def cell_json(cell, styles):
    value = cell.value
    if isinstance(value, datetime.datetime):
        kind, value = "date", value.date().isoformat()
    elif isinstance(value, datetime.date):
        kind, value = "date", value.isoformat()
    elif isinstance(value, bool):
        kind = "bool"
    elif isinstance(value, (int, float)):
        kind = "number"
    elif isinstance(value, str):
        kind = "formula" if cell.data_type == "f" else "string"
    else:
        kind = "empty"
    if not styles:
        return {"value": value, "type": kind}
    fill = cell.fill
    return {
        "value": value,
        "type": kind,
        "numberFormat": cell.number_format,
        "bold": bool(cell.font.b),
        "italic": bool(cell.font.i),
        "size": cell.font.sz,
        "fontColour": colour(cell.font.color),
        "fill": colour(fill.fgColor) if fill is not None and fill.fill_type == "solid" else None,
        "hAlign": cell.alignment.horizontal,
        "vAlign": cell.alignment.vertical,
        "wrap": bool(cell.alignment.wrap_text),
        "border": cell.border.left.style,
    }


def company(path):
    with zipfile.ZipFile(path) as z:
        found = re.search(r"<Company>(.*?)</Company>", z.read("docProps/app.xml").decode("utf-8"))
    return found.group(1) if found else None


def widths(ws):
    out = {}
    for d in ws.column_dimensions.values():
        if d.width and d.min:
            for index in range(d.min, (d.max or d.min) + 1):
                out[str(index)] = d.width
    return out


def read(path, styles):
    book = openpyxl.load_workbook(path)
    # The results stored with formulas, as a reader that does not recalculate sees them.
    stored = openpyxl.load_workbook(path, data_only=True, read_only=True)
    out = {
        "sheets": book.sheetnames,
        "active": book.active.title,
        "properties": {
            "title": book.properties.title,
            "subject": book.properties.subject,
            "creator": book.properties.creator,
            "company": company(path),
            "category": book.properties.category,
            "keywords": book.properties.keywords,
            "description": book.properties.description,
        },
        "book": {},
    }
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None or cell.has_style:
                    cells[cell.coordinate] = cell_json(cell, styles)
                    if cell.data_type == "f":
                        cells[cell.coordinate]["stored"] = stored[ws.title][cell.coordinate].value
        out["book"][ws.title] = {
            "maxRow": ws.max_row,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": widths(ws),
            "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height},
            "cells": cells,
        }
    return out


def serve():
    for line in sys.stdin:
        request = json.loads(line)
        try:
            answer = read(request["path"], request["styles"])
        except Exception as error:  # the test reports what the reader could not open
            answer = {"error": "%s: %s" % (type(error).__name__, error)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    serve()
