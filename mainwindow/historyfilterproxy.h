#pragma once

#include "mainwindow/wildcardsearch.h"

#include <QSortFilterProxyModel>
#include <QString>

#include <vector>

/// The result history's sort and search. Both work on the rows' display texts, read once when
/// the source loads or changes rows, rather than through data() per cell per keystroke: at
/// 30,000 results those reads were most of the time of a keystroke (and of the sort of the rows
/// a keystroke brings back). Rows are matched and ordered as QSortFilterProxyModel's wildcard
/// filter and sort would. GUI thread only.
class HistoryFilterProxy : public QSortFilterProxyModel
{
public:
    HistoryFilterProxy();
    ~HistoryFilterProxy() override;

    void setSourceModel(QAbstractItemModel* source) override;

    /// Keeps the rows where `text`, a case-insensitive wildcard pattern (`*` any run of
    /// characters, `?` one, `[...]` a set), matches some part of the text of `column`, or of
    /// any column, hidden ones included, for -1. An empty text keeps every row.
    void setSearch(const QString& text, int column);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void readAllRows();
    void readRows(int first, int last);
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    /// The text read for a cell of the source; null when none was read for it.
    const QString* cachedText(int row, int c, const QModelIndex& parent) const;
    /// Column `c`'s texts of two source rows compared as the sort compares texts.
    int compareTexts(int a, int b, int c) const;
    /// Each row's place in the order of column `c`'s texts, equal texts sharing one; only
    /// once texts were read (`columns` > 0).
    const std::vector<int>& ranksOf(int c) const;
    /// Whether `ranks` were made for column `c` and the sort's present case and locale rule.
    bool ranksHold(int c) const;
    void textsChanged();

    WildcardSearch pattern;
    int column = -1;
    /// Row after row of the source, `columns` display texts each.
    std::vector<QString> texts;
    int columns = 0;
    /// Per column: every value read was a text, so that ordering by the texts is the base
    /// class's order (numbers and dates it compares as such).
    std::vector<bool> textColumn;
    /// The ranks of one column, made on the first comparison after the texts or the way of
    /// comparing changed: a sort then compares integers.
    mutable std::vector<int> ranks;
    mutable int rankedColumn = -1;
    mutable Qt::CaseSensitivity rankedCase = Qt::CaseSensitive;
    mutable bool rankedLocaleAware = false;
    mutable std::size_t comparisonsUnranked = 0;
    std::vector<QMetaObject::Connection> sourceConnections;
};

/// The proxy column the search type (item of the search box: Any, Name, Surname, Folder,
/// Date) filters on; -1, every column hidden ones included, for "Any" and unknown items.
int historySearchColumn(int searchType);
/// Filters `proxy` with `text` as a case-insensitive wildcard pattern that may match any part
/// of the key column's text.
void applyHistorySearch(HistoryFilterProxy& proxy, int searchType, const QString& text);
