#include "records/texttable.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

TextTable::TextTable(QPointF origin, int rows, int columns, QFont font)
    : rows(rows)
    , columns(columns)
    , origin(origin)
    , rowHeights(size_t(rows), -1.0)
    , columnWidths(size_t(columns), -1.0)
    , cells(size_t(rows), std::vector<QString>(size_t(columns)))
    , font(font)
{
}

void TextTable::setCell(int row, int column, QString text)
{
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
    if (automatic > 0)
        autoColumnWidth = total - fixed < 0 ? 0.0 : (total - fixed) / automatic;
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
    double x = origin.x() + paddingLeft;
    for (int column = 0; column < columns; ++column) {
        double bottom = origin.y();
        for (int row = 0; row < rows; ++row) {
            bottom += rowHeights[size_t(row)];
            painter->drawText(QPointF(int(x), int(bottom - paddingBottom)), cells[size_t(row)][size_t(column)]);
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
