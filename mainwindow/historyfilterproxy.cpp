/*
 * Caches the filter-role text of every top-level source cell in one row-major vector, `columns`
 * strings per row, and keeps it in step with the source through its signals. Filtering matches a
 * wildcard pattern against those texts, in one key column or, with column -1, in any column.
 * Sorting compares the cached texts or, once a sort needs many comparisons, integer ranks built
 * from them. Every change to the texts drops the ranks, so they are rebuilt on the next sort.
 */
#include "mainwindow/historyfilterproxy.h"

#include "mainwindow/resulthistorymodel.h"

#include <algorithm>
#include <numeric>

HistoryFilterProxy::HistoryFilterProxy() = default;

HistoryFilterProxy::~HistoryFilterProxy() = default;

void HistoryFilterProxy::setSourceModel(QAbstractItemModel* source)
{
    // Connections to a previous source are dropped first, or its signals would keep rewriting a
    // cache that now belongs to another model.
    for (const QMetaObject::Connection& connection : sourceConnections)
        disconnect(connection);
    sourceConnections.clear();
    if (source) {
        // Connected before the base class connects its own handlers: slots run in the order
        // they were connected, so the texts are current when the base filters changed rows.
        const auto readAgain = [this] { readAllRows(); };
        sourceConnections = {
            connect(source, &QAbstractItemModel::modelReset, this, readAgain),
            connect(source, &QAbstractItemModel::layoutChanged, this, readAgain),
            connect(source, &QAbstractItemModel::rowsMoved, this, readAgain),
            connect(source, &QAbstractItemModel::columnsInserted, this, readAgain),
            connect(source, &QAbstractItemModel::columnsRemoved, this, readAgain),
            connect(source, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex& parent, int first, int last) {
                        // Only top-level rows are cached; inserts and removals under a parent
                        // leave the cache alone.
                        if (!parent.isValid())
                            insertRows(first, last);
                    }),
            connect(source, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex& parent, int first, int last) {
                        if (!parent.isValid())
                            removeRows(first, last);
                    }),
            connect(source, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                        // Each changed row is read again in full, whatever columns the change
                        // covered.
                        if (!topLeft.parent().isValid())
                            readRows(topLeft.row(), bottomRight.row());
                    }),
        };
    }
    QSortFilterProxyModel::setSourceModel(source);
    // With no source, `columns` and the row count become 0 and the cache is empty, so every lookup
    // falls back to the base class.
    readAllRows();
}

void HistoryFilterProxy::setSearch(const QString& text, int keyColumn)
{
    pattern = WildcardSearch(text);
    column = keyColumn;
    // The rows are filtered and sorted anew as one change of the layout: the base class's
    // filter update removes and inserts each run of rows on its own, at a cost of every row
    // per run, which a keystroke that hides or brings back thousands of scattered rows feels.
    invalidate();
}

bool HistoryFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (pattern.isEmpty())
        return true;
    const QAbstractItemModel* source = sourceModel();
    const auto matches = [&](int c) {
        // A cell outside the cache, such as a child row, is read from the source directly.
        if (const QString* text = cachedText(sourceRow, c, sourceParent))
            return pattern.matches(*text);
        return pattern.matches(
            source->index(sourceRow, c, sourceParent).data(filterRole()).toString());
    };
    const int count = source->columnCount(sourceParent);
    if (column < 0) {
        for (int c = 0; c < count; ++c)
            if (matches(c))
                return true;
        return false;
    }
    // As the base class: a key column the source lacks keeps every row.
    return column >= count || matches(column);
}

bool HistoryFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int c = left.column();
    // Falls back when a cell is not cached, the columns differ, sorting uses another role than the
    // cache, or the column holds any non-string value, so the base class compares those by their
    // own type.
    if (!cachedText(left.row(), c, left.parent())
        || !cachedText(right.row(), right.column(), right.parent()) || c != right.column()
        || sortRole() != filterRole() || !textColumn[std::size_t(c)])
        return QSortFilterProxyModel::lessThan(left, right);
    // A few comparisons (rows fetched in batches, each put in its place) compare the texts;
    // a whole sort pays once for the ranks and then compares integers.
    if (!ranksHold(c) && ++comparisonsUnranked < texts.size() / std::size_t(columns) * 2)
        return compareTexts(left.row(), right.row(), c) < 0;
    const std::vector<int>& rank = ranksOf(c);
    return rank[std::size_t(left.row())] < rank[std::size_t(right.row())];
}

int HistoryFilterProxy::compareTexts(int a, int b, int c) const
{
    const QString& x = texts[std::size_t(a) * std::size_t(columns) + std::size_t(c)];
    const QString& y = texts[std::size_t(b) * std::size_t(columns) + std::size_t(c)];
    return isSortLocaleAware() ? x.localeAwareCompare(y) : x.compare(y, sortCaseSensitivity());
}

bool HistoryFilterProxy::ranksHold(int c) const
{
    return rankedColumn == c && rankedCase == sortCaseSensitivity()
        && rankedLocaleAware == isSortLocaleAware();
}

const std::vector<int>& HistoryFilterProxy::ranksOf(int c) const
{
    // Rank order is valid only for the column, case sensitivity and locale setting it was built
    // with.
    if (ranksHold(c))
        return ranks;
    comparisonsUnranked = 0;
    rankedColumn = c;
    rankedCase = sortCaseSensitivity();
    rankedLocaleAware = isSortLocaleAware();
    // The row count is the vector's size divided by `columns`.
    std::vector<int> order(texts.size() / std::size_t(columns));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return compareTexts(a, b, c) < 0; });
    ranks.assign(order.size(), 0);
    // Equal texts share the rank of the first of their run, so lessThan stays false both ways for
    // them. For texts "b", "a", "b" the order is 1, 0, 2, giving ranks 1, 0, 1.
    for (std::size_t i = 1; i < order.size(); ++i)
        ranks[std::size_t(order[i])] = compareTexts(order[i - 1], order[i], c) < 0
            ? int(i)
            : ranks[std::size_t(order[i - 1])];
    return ranks;
}

void HistoryFilterProxy::textsChanged()
{
    rankedColumn = -1;
    comparisonsUnranked = 0;
}

const QString* HistoryFilterProxy::cachedText(int row, int c, const QModelIndex& parent) const
{
    const std::size_t at = std::size_t(row) * std::size_t(columns) + std::size_t(c);
    if (parent.isValid() || c < 0 || c >= columns || row < 0 || at >= texts.size())
        return nullptr;
    return &texts[at];
}

void HistoryFilterProxy::readAllRows()
{
    const QAbstractItemModel* source = sourceModel();
    columns = source ? source->columnCount() : 0;
    const int rows = source ? source->rowCount() : 0;
    texts.assign(std::size_t(rows) * std::size_t(columns), QString());
    // Each column counts as text until a read finds a value that is not a QString; only this full
    // reread clears that mark again.
    textColumn.assign(std::size_t(columns), true);
    readRows(0, rows - 1);
}

void HistoryFilterProxy::readRows(int first, int last)
{
    // The ranks are dropped before any text changes, even when the range is empty.
    textsChanged();
    const QAbstractItemModel* source = sourceModel();
    const int role = filterRole();
    for (int row = first; row <= last; ++row) {
        for (int c = 0; c < columns; ++c) {
            const QVariant value = source->index(row, c).data(role);
            if (value.userType() != QMetaType::QString)
                textColumn[std::size_t(c)] = false;
            texts[std::size_t(row) * std::size_t(columns) + std::size_t(c)] = value.toString();
        }
    }
}

void HistoryFilterProxy::insertRows(int first, int last)
{
    // Blank slots open at the new rows' place, shifting later rows as the source did, before the
    // new rows are read into them.
    texts.insert(texts.begin() + std::ptrdiff_t(first) * columns,
                 std::size_t(last - first + 1) * std::size_t(columns), QString());
    readRows(first, last);
}

void HistoryFilterProxy::removeRows(int first, int last)
{
    const auto from = texts.begin() + std::ptrdiff_t(first) * columns;
    texts.erase(from, from + std::ptrdiff_t(last - first + 1) * columns);
    // Erasing shifts the later rows into place, so nothing needs reading, only the ranks need
    // dropping.
    textsChanged();
}

// Maps the search-type combo's index to a history column: 1 Name, 2 Surname, 3 Folder, 4 Date.
// Index 0 ("Any") and any other value give -1, searching every column.
int historySearchColumn(int searchType)
{
    switch (searchType) {
    case 1:
        return ResultHistoryModel::Name;
    case 2:
        return ResultHistoryModel::Surname;
    case 3:
        return ResultHistoryModel::Folder;
    case 4:
        return ResultHistoryModel::DateTime;
    default:
        return -1;
    }
}

void applyHistorySearch(HistoryFilterProxy& proxy, int searchType, const QString& text)
{
    proxy.setSearch(text, historySearchColumn(searchType));
}
