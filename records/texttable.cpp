/*
 * Lays out and draws a grid of text cells inside one frame. Callers set the texts and row heights,
 * fit some columns to their contents, and pass the total to setWidth so the automatic columns
 * share what is left. Only then should they wrap and draw. Each cell keeps its text in `cells` and
 * the lines it is drawn as in `lines`. Wrapping rebuilds `lines` from `cells` and grows the row
 * heights, so the widths must be final before it runs.
 */
#include "records/texttable.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

QStringList wrapToWidth(const QString& text, const QFontMetricsF& metrics, double width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    QStringList lines;
    QString line;
    // Words are split at single spaces with empty parts dropped, so runs of spaces collapse to one
    // once the text needs wrapping.
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        // A word longer than a line is broken, after a hyphen where one falls in the line.
        while (metrics.horizontalAdvance(word) > width && word.size() > 1) {
            // At least one character is taken on every pass, so the loop ends even when a single
            // character is wider than `width`.
            int fits = 1;
            while (fits < word.size() && metrics.horizontalAdvance(word.left(fits + 1)) <= width)
                ++fits;
            // Only the prefix that fits is searched for a hyphen, and the cut falls just after it.
            // If 7 characters of "pre-eclampsia" fit, the line is "pre-" and "eclampsia" goes
            // round again.
            const int hyphen = word.lastIndexOf(QLatin1Char('-'), fits - 1);
            const int cut = hyphen >= 0 ? hyphen + 1 : fits;
            lines << word.left(cut);
            word = word.mid(cut);
        }
        // The remainder fits, or is one character, and starts a line that later words may join.
        line = word;
    }
    // With no words at all, one empty line is still returned.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

// Every column width starts at -1, which makes every column automatic, and every cell starts as
// one empty line.
TextTable::TextTable(QPointF origin, int rows, int columns, QFont font)
    : rows(rows)
    , columns(columns)
    , origin(origin)
    , rowHeights(size_t(rows), -1.0)
    , columnWidths(size_t(columns), -1.0)
    , cells(size_t(rows), std::vector<QString>(size_t(columns)))
    , lines(size_t(rows), std::vector<QStringList>(size_t(columns), QStringList(QString())))
    , font(font)
{
}

void TextTable::setCell(int row, int column, QString text)
{
    lines[size_t(row)][size_t(column)] = QStringList(text);
    cells[size_t(row)][size_t(column)] = std::move(text);
}

void TextTable::setRowHeights(double height, bool withPadding)
{
    for (int row = 0; row < rows; ++row)
        setRowHeight(row, height, withPadding);
}

void TextTable::setRowHeight(int row, double height, bool withPadding)
{
    rowHeights[size_t(row)] = withPadding ? height + paddingBottom + paddingTop : height;
}

void TextTable::fitColumnToContents(int column)
{
    const QFontMetricsF metrics(font);
    double widest = 0.0;
    for (const auto& row : cells)
        widest = std::max(widest, metrics.horizontalAdvance(row[size_t(column)]));
    // The unwrapped text of every row is measured. The width is no longer negative, so setWidth
    // leaves this column out of the share.
    columnWidths[size_t(column)] = paddingLeft + paddingRight + widest;
}

void TextTable::setWidth(double total)
{
    double fixed = 0.0;
    int automatic = 0;
    for (double width : columnWidths) {
        if (width < 0)
            ++automatic;
        else
            fixed += width;
    }
    // With a total of 300, one column fitted to 110 and one automatic column, the automatic column
    // gets 190. Fixed widths beyond the total leave 0, and with no automatic column the total is
    // ignored.
    if (automatic > 0)
        autoColumnWidth = total - fixed < 0 ? 0.0 : (total - fixed) / automatic;
}

void TextTable::wrapCellsToColumns()
{
    const QFontMetricsF metrics(font);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            lines[size_t(row)][size_t(column)] = wrapToWidth(cells[size_t(row)][size_t(column)], metrics,
                                                             columnWidth(column) - paddingLeft - paddingRight);
        // The extra lines are added to the height rather than set, so a later setRowHeight drops
        // them.
        rowHeights[size_t(row)] += (lineCount(row) - 1) * metrics.height();
    }
}

int TextTable::lineCount(int row) const
{
    int most = 1;
    for (const QStringList& cellLines : lines[size_t(row)])
        most = std::max(most, int(cellLines.size()));
    return most;
}

double TextTable::columnWidth(int column) const
{
    const double width = columnWidths[size_t(column)];
    return width < 0 ? autoColumnWidth : width;
}

void TextTable::drawCells(QPainter* painter) const
{
    painter->save();
    painter->setFont(font);
    const double lineHeight = QFontMetricsF(font).height();
    double x = origin.x() + paddingLeft;
    for (int column = 0; column < columns; ++column) {
        double top = origin.y();
        for (int row = 0; row < rows; ++row) {
            // The first line sits where a one-line row has its text; the others follow it.
            const double oneLineHeight = rowHeights[size_t(row)] - (lineCount(row) - 1) * lineHeight;
            double baseline = top + oneLineHeight - paddingBottom;
            for (const QString& line : lines[size_t(row)][size_t(column)]) {
                painter->drawText(QPointF(int(x), int(baseline)), line);
                baseline += lineHeight;
            }
            top += rowHeights[size_t(row)];
        }
        x += columnWidth(column);
    }
    painter->restore();
}

void TextTable::drawBorder(QPainter* painter) const
{
    painter->drawRect(int(origin.x()), int(origin.y()), int(width()), int(height()));
}

double TextTable::height() const
{
    double total = 0.0;
    for (double h : rowHeights)
        total += h;
    return total;
}

double TextTable::width() const
{
    double total = 0.0;
    for (int column = 0; column < columns; ++column)
        total += columnWidth(column);
    return total;
}
