#pragma once

#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class QFontMetricsF;
class QPainter;

/// `text` broken at spaces into lines no wider than `width`; a word wider than a line is
/// broken too, after a hyphen where one falls in the line, so nothing is lost. Text that fits
/// comes back as it stands. Always at least one line; a single character may exceed `width`.
QStringList wrapToWidth(const QString& text, const QFontMetricsF& metrics, double width);

/// A small two-column table of texts drawn with one framing rectangle and no inner grid:
/// the patient and result tables of the examination report. Lengths in the painter's
/// device pixels. Row and column indices must lie within the table. GUI thread only.
class TextTable
{
public:
    TextTable(QPointF origin, int rows, int columns, QFont font);

    void setCell(int row, int column, QString text);
    /// Every row := height, plus paddingBottom and paddingTop when withPadding.
    void setRowHeights(double height, bool withPadding);
    void setRowHeight(int row, double height, bool withPadding);
    /// The column's width := padding left and right + its widest text in the table's font.
    void fitColumnToContents(int column);
    /// Shares what the fixed columns leave of `total` among the automatic columns.
    void setWidth(double total);
    /// Wraps every text into its column (once, after the widths are set) and makes each row
    /// one font line taller for every line its longest cell gains, so no text leaves its box.
    void wrapCellsToColumns();
    void drawCells(QPainter* painter) const;
    void drawBorder(QPainter* painter) const;
    double height() const;
    double width() const;

private:
    double columnWidth(int column) const;
    int lineCount(int row) const;

    int rows;
    int columns;
    double paddingLeft = 5.0;
    double paddingTop = 0.0;
    double paddingRight = 5.0;
    /// Distance of a text's baseline above its row's bottom edge.
    double paddingBottom = 6.0;
    QPointF origin;
    std::vector<double> rowHeights;
    /// A negative width marks an automatic column, drawn autoColumnWidth wide.
    std::vector<double> columnWidths;
    double autoColumnWidth = 20.0;
    std::vector<std::vector<QString>> cells;
    /// The lines each cell is drawn as: its text until wrapCellsToColumns.
    std::vector<std::vector<QStringList>> lines;
    QFont font;
};
