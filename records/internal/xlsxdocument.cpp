/*
 * Collects an xlsx workbook in memory (cells, formats, merges, sizes and properties) and writes it
 * with libxlsxwriter only when saved. Writes go to the current sheet, which addSheet and
 * selectSheet change. Formats are kept once each in a list, and cells refer to them by index, with
 * -1 meaning the default. saveAs has writeWorkbook build the file in a temporary folder, then
 * hands its bytes to writePrivateFile for the target path. Rows and columns are 1-based throughout
 * and become 0-based only for libxlsxwriter.
 */
#include "records/internal/xlsxdocument.h"

#include "platform/privatefiles/privatefiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A cell holds at most this many characters; a longer text is cut rather than lost whole.
constexpr int kMaxCellText = 32767;

// The workbook's default font and column width, in points and characters.
constexpr double kDefaultFontSize = 11.0;
constexpr double kDefaultColumnWidth = 8.43;
// Height of one wrapped line per point of font size, with room for descenders.
constexpr double kLineHeightPerPoint = 1.35;

} // namespace

// Estimates a wrapped cell's line count by greedy word wrap. A column `width` characters wide
// holds width × 11 / size characters at `size` points, and at least 1. Example: "Total #cases
// screened" at 10 points in width 15 gives 16 per line. "Total #cases" uses 12 of them and
// "screened" does not fit, so the result is 2 lines. Empty text counts as 1 line.
int estimatedWrappedLines(const QString& text, double width, double fontSize)
{
    const double size = fontSize > 0 ? fontSize : kDefaultFontSize;
    const int perLine = std::max(1, int(width * kDefaultFontSize / size));
    int lines = 1;
    int used = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int length = int(word.size());
        if (used > 0 && used + 1 + length <= perLine) {
            used += 1 + length;
            continue;
        }
        if (used > 0)
            ++lines;
        // Extra lines filled by a word longer than a line: 20 letters at 16 per line add 1 line
        // and leave `used` at 4 on the last.
        lines += (length - 1) / perLine;
        used = (length - 1) % perLine + 1;
    }
    return lines;
}

namespace {

lxw_color_t rgb(const QColor& colour)
{
    // Packs the colour as 0xRRGGBB; alpha is dropped.
    return lxw_color_t((colour.red() << 16) | (colour.green() << 8) | colour.blue());
}

/// "B12" -> row 12, column 2 (1-based); false when the text is not a cell name.
bool parseCell(const QString& name, int* row, int* column)
{
    int i = 0;
    int col = 0;
    while (i < name.size() && name[i].isLetter()) {
        // Letters are read as bijective base 26, so A is 1, Z is 26 and AB is 1 × 26 + 2 = 28;
        // lower case counts as upper.
        col = col * 26 + (name[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    const int r = name.mid(i).toInt(&ok);
    // No letters, a non-numeric tail or row 0 rejects the name and leaves both outputs untouched.
    if (i == 0 || !ok || r < 1)
        return false;
    *row = r;
    *column = col;
    return true;
}

QByteArray utf8(const QString& text)
{
    // The cut is made on the QString, before the UTF-8 conversion.
    return text.left(kMaxCellText).toUtf8();
}

} // namespace

bool XlsxFormat::isDefault() const
{
    // A format equal to the default-constructed one needs no format object in the file.
    return *this == XlsxFormat();
}

bool XlsxFormat::operator==(const XlsxFormat& o) const
{
    // Compares every field, so two formats built separately with the same settings share one
    // index.
    return fontColour == o.fontColour && bold == o.bold && italic == o.italic && fontSize == o.fontSize
           && hAlign == o.hAlign && vAlign == o.vAlign && border == o.border && wrap == o.wrap
           && background == o.background && numberFormat == o.numberFormat;
}

XlsxDocument::XlsxDocument()
{
    // A new document starts with one sheet, Sheet1; addSheet adds beside it and never replaces it.
    sheets_.append(Sheet{QStringLiteral("Sheet1"), {}, {}, {}, {}});
}

int XlsxDocument::formatIndex(const XlsxFormat& format)
{
    // Default formats map to -1 and are written without a format. Others are found by equality or
    // appended, so an index never changes once given.
    if (format.isDefault())
        return -1;
    const int index = formats_.indexOf(format);
    if (index >= 0)
        return index;
    formats_.append(format);
    return formats_.size() - 1;
}

void XlsxDocument::put(Cell cell, const XlsxFormat& format)
{
    cell.format = formatIndex(format);
    // Cells are only appended: writes keep their order, and a later write to the same cell leaves
    // the earlier one in the list.
    current().cells.append(std::move(cell));
}

void XlsxDocument::writeString(int row, int column, const QString& text, const XlsxFormat& format)
{
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.kind = Cell::String;
    cell.text = text;
    put(std::move(cell), format);
}

void XlsxDocument::writeNumber(int row, int column, double value, const XlsxFormat& format)
{
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.kind = Cell::Number;
    cell.number = value;
    put(std::move(cell), format);
}

void XlsxDocument::writeDate(int row, int column, const QDate& date, const XlsxFormat& format)
{
    // An invalid date becomes a blank with the caller's format; a valid one gets yyyy-mm-dd unless
    // the format already names a number format.
    if (!date.isValid()) {
        writeBlank(row, column, format);
        return;
    }
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.kind = Cell::Date;
    cell.date = date;
    XlsxFormat dateFormat = format;
    if (dateFormat.numberFormat.isEmpty())
        dateFormat.numberFormat = QStringLiteral("yyyy-mm-dd");
    put(std::move(cell), dateFormat);
}

void XlsxDocument::writeFormula(int row, int column, const QString& formula, double result,
                                const XlsxFormat& format)
{
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.kind = Cell::Formula;
    cell.number = result;
    // `result` is kept beside the formula as its cached value; a leading '=' is added when
    // missing.
    cell.text = formula.startsWith(QLatin1Char('=')) ? formula : QLatin1Char('=') + formula;
    put(std::move(cell), format);
}

void XlsxDocument::writeBlank(int row, int column, const XlsxFormat& format)
{
    Cell cell;
    cell.row = row;
    cell.column = column;
    put(std::move(cell), format);
}

void XlsxDocument::mergeCells(const QString& range)
{
    const QStringList corners = range.split(QLatin1Char(':'));
    Merge merge{};
    // A range that is not two cell names joined by a colon is dropped without notice.
    if (corners.size() != 2 || !parseCell(corners[0], &merge.firstRow, &merge.firstColumn)
        || !parseCell(corners[1], &merge.lastRow, &merge.lastColumn))
        return;
    current().merges.append(merge);
}

void XlsxDocument::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    // Widths are kept per column, so a later call overrides an earlier one for every column both
    // cover.
    for (int column = firstColumn; column <= lastColumn; ++column)
        current().columnWidths[column] = width;
}

void XlsxDocument::setRowHeight(int row, double points)
{
    current().rowHeights[row] = points;
}

void XlsxDocument::fitRowToWrappedText(int row)
{
    // Measures, at call time, each string cell on `row` whose format wraps, against its column's
    // width or the default. Cells or widths added afterwards are not seen. Height is lines × size
    // × 1.35 points, so 2 lines at 10 points need 27. The row only grows: single-line rows and a
    // height already taller are left as they are.
    Sheet& sheet = current();
    double needed = 0.0;
    for (const Cell& cell : sheet.cells) {
        if (cell.row != row || cell.kind != Cell::String || cell.format < 0 || !formats_[cell.format].wrap)
            continue;
        const double size = formats_[cell.format].fontSize > 0 ? formats_[cell.format].fontSize : kDefaultFontSize;
        const auto width = sheet.columnWidths.find(cell.column);
        const int lines = estimatedWrappedLines(
            cell.text, width == sheet.columnWidths.end() ? kDefaultColumnWidth : width->second, size);
        if (lines > 1)
            needed = std::max(needed, lines * size * kLineHeightPerPoint);
    }
    if (needed > 0)
        sheet.rowHeights[row] = std::max(needed, sheet.rowHeights.count(row) ? sheet.rowHeights[row] : 0.0);
}

int XlsxDocument::sheetIndex(const QString& name) const
{
    for (int i = 0; i < sheets_.size(); ++i) {
        if (sheets_[i].name == name)
            return i;
    }
    return -1;
}

bool XlsxDocument::addSheet(const QString& name)
{
    // An empty or taken name is refused. A new sheet becomes current, so later writes go to it,
    // but the selected sheet does not change.
    if (name.isEmpty() || sheetIndex(name) >= 0)
        return false;
    sheets_.append(Sheet{name, {}, {}, {}, {}});
    currentSheet_ = sheets_.size() - 1;
    return true;
}

bool XlsxDocument::renameSheet(const QString& oldName, const QString& newName)
{
    const int index = sheetIndex(oldName);
    if (index < 0 || newName.isEmpty() || sheetIndex(newName) >= 0)
        return false;
    sheets_[index].name = newName;
    return true;
}

bool XlsxDocument::moveSheet(const QString& name, int index)
{
    const int from = sheetIndex(name);
    if (from < 0 || index < 0 || index >= sheets_.size())
        return false;
    // Names are unique, so reading them before the move and looking them up after keeps current
    // and selected on their own sheets while indices shift.
    const QString currentName = sheets_[currentSheet_].name;
    const QString selectedName = sheets_[selectedSheet_].name;
    sheets_.move(from, index);
    currentSheet_ = sheetIndex(currentName);
    selectedSheet_ = sheetIndex(selectedName);
    return true;
}

bool XlsxDocument::selectSheet(const QString& name)
{
    const int index = sheetIndex(name);
    if (index < 0)
        return false;
    // Selecting a sheet also makes it current for writes.
    selectedSheet_ = currentSheet_ = index;
    return true;
}

QStringList XlsxDocument::sheetNames() const
{
    QStringList names;
    for (const Sheet& sheet : sheets_)
        names << sheet.name;
    return names;
}

void XlsxDocument::setDocumentProperty(const QString& key, const QString& value)
{
    properties_.insert(key, value);
}

bool XlsxDocument::saveAs(const QString& path) const
{
    // libxlsxwriter writes straight to a file name: it writes into a private folder first,
    // and the finished bytes replace the target in one step, owner-only (a register names
    // patients), so a failed or interrupted save never leaves a truncated workbook in place.
    QTemporaryDir scratch;
    // The folder and the scratch file are removed when `scratch` goes out of scope, on every
    // return.
    if (!scratch.isValid())
        return false;
    const QString scratchFile = scratch.filePath(QStringLiteral("register.xlsx"));
    if (!writeWorkbook(QFile::encodeName(scratchFile)))
        return false;
    QFile written(scratchFile);
    if (!written.open(QIODevice::ReadOnly))
        return false;
    return writePrivateFile(path, written.readAll());
}

bool XlsxDocument::writeWorkbook(const QByteArray& fileName) const
{
    // Builds the whole workbook in one pass: formats first; then each sheet's widths, heights,
    // merges and cells; then the properties. workbook_close writes the file and gives the final
    // result.
    lxw_workbook* workbook = workbook_new(fileName.constData());
    if (!workbook)
        return false;

    std::vector<lxw_format*> formats;
    formats.reserve(formats_.size());
    // Format objects are made in list order, so `formats[i]` is the one for the index i that cells
    // carry.
    for (const XlsxFormat& f : formats_) {
        lxw_format* format = workbook_add_format(workbook);
        if (f.fontColour.isValid())
            format_set_font_color(format, rgb(f.fontColour));
        if (f.bold)
            format_set_bold(format);
        if (f.italic)
            format_set_italic(format);
        if (f.fontSize > 0)
            format_set_font_size(format, f.fontSize);
        // Indexed by the horizontal alignment's value, so its order must follow that enum: none,
        // left, centre, right.
        static const uint8_t hAligns[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
        if (f.hAlign != XlsxFormat::HNone)
            format_set_align(format, hAligns[f.hAlign]);
        // The vertical alignment is a second format_set_align call on the same format, added to
        // the horizontal one.
        if (f.vAlign == XlsxFormat::VTop)
            format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        else if (f.vAlign == XlsxFormat::VCentre)
            format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        if (f.border == XlsxFormat::Dotted)
            format_set_border(format, LXW_BORDER_DOTTED);
        if (f.wrap)
            format_set_text_wrap(format);
        if (f.background.isValid()) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, rgb(f.background));
        }
        if (!f.numberFormat.isEmpty())
            format_set_num_format(format, f.numberFormat.toUtf8().constData());
        formats.push_back(format);
    }
    auto formatOf = [&formats](int index) { return index < 0 ? nullptr : formats[size_t(index)]; };

    for (int s = 0; s < sheets_.size(); ++s) {
        const Sheet& sheet = sheets_[s];
        lxw_worksheet* ws = workbook_add_worksheet(workbook, sheet.name.toUtf8().constData());
        // On a sheet name libxlsxwriter refuses, the workbook is closed to free it; the file lies
        // in the scratch folder, so the target is not touched.
        if (!ws) {
            workbook_close(workbook);
            return false;
        }
        for (const auto& width : sheet.columnWidths)
            worksheet_set_column(ws, lxw_col_t(width.first - 1), lxw_col_t(width.first - 1), width.second, nullptr);
        for (const auto& height : sheet.rowHeights)
            worksheet_set_row(ws, lxw_row_t(height.first - 1), height.second, nullptr);
        // Merges go in before cells: merging writes an empty string to the range's first cell,
        // which the text written there afterwards replaces.
        for (const Merge& m : sheet.merges)
            worksheet_merge_range(ws, lxw_row_t(m.firstRow - 1), lxw_col_t(m.firstColumn - 1),
                                  lxw_row_t(m.lastRow - 1), lxw_col_t(m.lastColumn - 1), "", nullptr);
        for (const Cell& cell : sheet.cells) {
            const lxw_row_t row = lxw_row_t(cell.row - 1);
            const lxw_col_t col = lxw_col_t(cell.column - 1);
            lxw_format* format = formatOf(cell.format);
            switch (cell.kind) {
            case Cell::Blank:
                worksheet_write_blank(ws, row, col, format);
                break;
            case Cell::String:
                worksheet_write_string(ws, row, col, utf8(cell.text).constData(), format);
                break;
            case Cell::Number:
                worksheet_write_number(ws, row, col, cell.number, format);
                break;
            case Cell::Date: {
                // Only the date parts are set; the zeroed time makes the cell midnight of that
                // day.
                lxw_datetime value{};
                value.year = cell.date.year();
                value.month = cell.date.month();
                value.day = cell.date.day();
                worksheet_write_datetime(ws, row, col, &value, format);
                break;
            }
            case Cell::Formula:
                // The stored result is written as the formula's cached value, which readers that
                // do not recalculate show.
                worksheet_write_formula_num(ws, row, col, utf8(cell.text).constData(), format, cell.number);
                break;
            }
        }
        // The selected sheet is the one the workbook opens on.
        if (s == selectedSheet_)
            worksheet_activate(ws);
    }

    // The properties struct only borrows its texts until workbook_set_properties copies them.
    std::map<QString, QByteArray> texts;
    for (auto it = properties_.constBegin(); it != properties_.constEnd(); ++it)
        texts[it.key()] = it.value().toUtf8();
    auto text = [&texts](const char* key) -> char* {
        auto it = texts.find(QString::fromLatin1(key));
        return it == texts.end() ? nullptr : it->second.data();
    };
    lxw_doc_properties properties{};
    // Only these seven keys reach the file: "creator" fills the author field, "description" fills
    // the comments, and other keys are ignored.
    properties.title = text("title");
    properties.subject = text("subject");
    properties.author = text("creator");
    properties.company = text("company");
    properties.category = text("category");
    properties.keywords = text("keywords");
    properties.comments = text("description");
    workbook_set_properties(workbook, &properties);

    return workbook_close(workbook) == LXW_NO_ERROR;
}
