#pragma once

#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>
#include <QVector>

#include <map>

/// The cell format of the register workbook. A default-constructed format carries nothing
/// (the workbook's default font, no alignment, border, fill or number format).
struct XlsxFormat {
    enum HAlign { HNone, HLeft, HCentre, HRight };
    enum VAlign { VNone, VTop, VCentre };
    enum Border { NoBorder, Dotted };

    QColor fontColour; ///< invalid: default
    bool bold = false;
    bool italic = false;
    double fontSize = 0; ///< points; 0: default
    HAlign hAlign = HNone;
    VAlign vAlign = VNone;
    Border border = NoBorder; ///< on all four sides
    bool wrap = false;
    QColor background; ///< solid fill; invalid: none
    QString numberFormat;

    bool isDefault() const;
    /// Equal formats share one style record in the file.
    bool operator==(const XlsxFormat& other) const;
};

/// The lines `text` takes when wrapped in a column `width` characters wide at `fontSize`
/// points (0: the workbook's 11-point default). An estimate that errs on the tall side, as
/// the reader's font is unknown here: every character counts as wide as a digit of the
/// default font, scaled to the font size; a word longer than a line breaks inside.
int estimatedWrappedLines(const QString& text, double width, double fontSize);

/// A workbook assembled in memory and written at save, in the final sheet order, through
/// libxlsxwriter. Cells are typed: text is always stored as text, never read as a formula;
/// only writeFormula stores a formula. Rows and columns are 1-based (1 = A).
/// Not thread-safe; one document per thread.
class XlsxDocument
{
public:
    /// A new document has one worksheet, "Sheet1", which is current.
    XlsxDocument();

    void writeString(int row, int column, const QString& text, const XlsxFormat& format = XlsxFormat());
    void writeNumber(int row, int column, double value, const XlsxFormat& format = XlsxFormat());
    /// Shown as "yyyy-mm-dd" unless the format has a number format of its own; an invalid
    /// date leaves the cell empty.
    void writeDate(int row, int column, const QDate& date, const XlsxFormat& format = XlsxFormat());
    /// `formula` with or without the leading "="; `result` is stored as its computed value,
    /// which readers that do not recalculate show.
    void writeFormula(int row, int column, const QString& formula, double result,
                      const XlsxFormat& format = XlsxFormat());
    void writeBlank(int row, int column, const XlsxFormat& format);

    /// `range` as "A1:B2". The merged cells keep their own values and formats.
    void mergeCells(const QString& range);
    /// Character widths; a later call for a column replaces the earlier one.
    void setColumnWidth(int firstColumn, int lastColumn, double width);
    void setRowHeight(int row, double points);
    /// Gives the row the height that its wrapping texts need in their columns' widths (set
    /// those first); spreadsheets show a wrapped text in a row of default height as its last
    /// line alone. A row whose texts all fit one line is left as it is.
    void fitRowToWrappedText(int row);

    /// Adds a worksheet at the end and makes it current; false when the name is taken.
    bool addSheet(const QString& name);
    bool renameSheet(const QString& oldName, const QString& newName);
    /// Moves the named sheet to position `index` (0-based) of the sheet order.
    bool moveSheet(const QString& name, int index);
    /// The sheet on which the workbook opens; also makes it current.
    bool selectSheet(const QString& name);
    QStringList sheetNames() const;

    /// Keys: "title", "subject", "creator", "company", "category", "keywords", "description".
    void setDocumentProperty(const QString& key, const QString& value);

    /// Writes the file, owner-only, replacing an existing one only once the new one is
    /// complete; false when it could not be written (the old file, if any, then stays as it was).
    bool saveAs(const QString& path) const;

private:
    struct Cell {
        enum Kind { Blank, String, Number, Date, Formula };
        int row = 0;
        int column = 0;
        Kind kind = Blank;
        double number = 0;
        QString text;
        QDate date;
        int format = -1; ///< index into formats_; -1: none
    };
    struct Merge {
        int firstRow, firstColumn, lastRow, lastColumn;
    };
    struct Sheet {
        QString name;
        QVector<Cell> cells; ///< in writing order; a later cell at the same place wins
        QVector<Merge> merges;
        std::map<int, double> columnWidths;
        std::map<int, double> rowHeights;
    };

    Sheet& current() { return sheets_[currentSheet_]; }
    int sheetIndex(const QString& name) const;
    int formatIndex(const XlsxFormat& format);
    void put(Cell cell, const XlsxFormat& format);
    bool writeWorkbook(const QByteArray& fileName) const;

    QVector<Sheet> sheets_;
    int currentSheet_ = 0;
    int selectedSheet_ = 0;
    QVector<XlsxFormat> formats_; ///< distinct formats; a register uses a few dozen at most
    QMap<QString, QString> properties_;
};
