/*
 * Turns the rows written on the register's data sheet into four statistics sheets of an
 * XlsxDocument. Each row is a gestational age, a class code and a date. riskGroup and ageBand sort
 * each row, and countOverall tallies the whole range. The per-day, per-month and per-week counts
 * all read one table of per-day sums, walked day by day. writeStatisticsSheets writes the overall
 * sheet and then the three period sheets, each with a totals row whose SUM formulas also store
 * their results; the formats come from makeRegisterFormats, built once and passed in.
 */
#include "records/internal/registerstatistics.h"

#include "records/registercolumns.h"
#include "signal/ricurves.h"

#include <array>
#include <unordered_map>

namespace {

/// Per-day sums of the rows, keyed by Julian day.
using DayTable = std::unordered_map<qint64, PeriodCounts>;

// Every row counts in the total; only a row in the 28-34 band also counts in band28To34 and in its
// risk group, so a period's groups describe that band alone.
void addRow(PeriodCounts& counts, float gestationalAge, int rowClass)
{
    ++counts.total;
    if (ageBand(gestationalAge) == AgeBand::From28To34) {
        ++counts.band28To34;
        counts.groups.add(riskGroup(rowClass));
    }
}

// Sums every counter but leaves `start` alone; the callers set it themselves when they close a
// period.
void addCounts(PeriodCounts& into, const PeriodCounts& day)
{
    into.total += day.total;
    into.band28To34 += day.band28To34;
    into.groups.normal += day.groups.normal;
    into.groups.percentile75 += day.groups.percentile75;
    into.groups.percentile95 += day.groups.percentile95;
    into.groups.notObtained += day.groups.notObtained;
}

// The indexing operator creates a zeroed entry the first time a day is met, so each day with rows
// has one entry holding all of them. The three vectors are read at the same index and must be of
// equal length, which append keeps.
DayTable dayTable(const RegisterRows& rows)
{
    DayTable days;
    for (int i = 0; i < rows.size(); ++i)
        addRow(days[rows.dates[size_t(i)].toJulianDay()], rows.gestationalAges[size_t(i)], rows.classes[size_t(i)]);
    return days;
}

// Null for a day without rows, so callers add nothing for it instead of inserting an empty entry
// into the table.
const PeriodCounts* dayCounts(const DayTable& days, const QDate& day)
{
    auto it = days.find(day.toJulianDay());
    return it == days.end() ? nullptr : &it->second;
}

QDate monthStart(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

// dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday (3) moves back 2 days and a
// Monday stays where it is.
QDate weekStart(const QDate& d)
{
    return d.addDays(1 - d.dayOfWeek());
}

/// The walk shared by the month and week sheets: counters run day by day and a row is
/// closed whenever the next day opens a new period; the last row is the period of the day
/// after the walk, which is a period of zeros when `to` closed one.
template <typename SamePeriod, typename PeriodStart>
std::vector<PeriodCounts> walk(const RegisterRows& rows, const QDate& from, const QDate& to, int* closedInWalk,
                               SamePeriod samePeriod, PeriodStart periodStart)
{
    const DayTable days = dayTable(rows);
    std::vector<PeriodCounts> periods;
    PeriodCounts running;
    QDate d = from;
    // Invalid bounds would walk from the first day of the calendar: no period at all then.
    if (!from.isValid() || !to.isValid()) {
        *closedInWalk = 0;
        return periods;
    }
    // With `to` on a month's last day, the loop closes that month there and `*closedInWalk` counts
    // it; the final push then adds a zero row dated the next month's first day. With `to`
    // mid-month, that month's counts are still in `running` and become the final row, dated the
    // same month because the day after `to` is still in it.
    while (d <= to) {
        if (const PeriodCounts* day = dayCounts(days, d))
            addCounts(running, *day);
        const QDate next = d.addDays(1);
        if (!samePeriod(d, next)) {
            // The start is taken from the period's last walked day, not from `from`, so a range
            // opening mid-month still labels its first row with the month's first day.
            running.start = periodStart(d);
            periods.push_back(running);
            running = PeriodCounts();
        }
        d = next;
    }
    *closedInWalk = int(periods.size());
    // Here `d` is the day after `to`, or `from` itself when `to` is before `from`; in that case
    // the result is one zero row and no closed ones.
    running.start = periodStart(d);
    periods.push_back(running);
    return periods;
}

// Bold and left-aligned: the section labels in column A of the Statistics sheet.
XlsxFormat sectionFormat()
{
    XlsxFormat f;
    f.fontColour = Qt::black;
    f.bold = true;
    f.fontSize = 10;
    f.hAlign = XlsxFormat::HLeft;
    return f;
}

// Italic and right-aligned: the item labels in column B, beside their counts in column C.
XlsxFormat itemFormat()
{
    XlsxFormat f;
    f.fontColour = Qt::black;
    f.italic = true;
    f.fontSize = 10;
    f.hAlign = XlsxFormat::HRight;
    return f;
}

// Lays the Statistics sheet out at fixed rows: labels in column A, sub-items in B and values in C,
// with empty rows between the blocks.
void writeOverallSheet(XlsxDocument& document, const RegisterRows& rows, const RegisterHead& head,
                       const RegisterFormats& formats)
{
    document.addSheet(QStringLiteral("Statistics"));
    document.setColumnWidth(2, 2, 25);
    document.setColumnWidth(3, 3, 15);
    document.mergeCells(QStringLiteral("A2:E2"));
    document.writeString(2, 1, QStringLiteral("Pelorian register: Statistics "), formats.title);

    const XlsxFormat section = sectionFormat();
    const XlsxFormat item = itemFormat();
    auto sectionRow = [&](int row, const char* label) {
        document.writeString(row, 1, QString::fromLatin1(label), section);
    };
    auto itemRow = [&](int row, const char* label) {
        document.writeString(row, 2, QString::fromLatin1(label), item);
    };
    auto count = [&](int row, int value) { document.writeNumber(row, 3, value); };
    // Writes four rows from `firstRow`: normal, 75th, 95th and not obtained. Rows without a
    // measurement fall in none of them, so the four can sum to less than the count above.
    auto groupRows = [&](int firstRow, const GroupCounts& groups) {
        itemRow(firstRow, "Normal: ");
        count(firstRow, groups.normal);
        itemRow(firstRow + 1, "On or above 75th Percentile: ");
        count(firstRow + 1, groups.percentile75);
        itemRow(firstRow + 2, "On or above 95th Percentile: ");
        count(firstRow + 2, groups.percentile95);
        itemRow(firstRow + 3, "Pelorian attempted but not obtained: ");
        count(firstRow + 3, groups.notObtained);
    };

    const OverallStatistics stats = countOverall(rows);
    sectionRow(4, "Province: ");
    document.writeString(4, 3, head.province);
    sectionRow(5, "District: ");
    document.writeString(5, 3, head.district);
    sectionRow(6, "Site: ");
    document.writeString(6, 3, head.site);
    sectionRow(8, "Subset in this register: ");
    document.writeString(8, 3, head.subsetName);
    sectionRow(10, "Date Range: ");
    itemRow(11, "From: ");
    document.writeDate(11, 3, head.from);
    itemRow(12, "To: ");
    document.writeDate(12, 3, head.to);
    sectionRow(14, "Total # screenings within date range:");
    count(14, stats.total);
    // Rows 15 to 18 break down the whole range; rows 23 to 26 further down break down the 28-34
    // band only.
    groupRows(15, stats.groups);
    sectionRow(20, "# Screenings at less than 28 weeks: ");
    count(20, stats.bands[int(AgeBand::Below28)]);
    sectionRow(22, "# Screenings between 28-34 weeks: ");
    count(22, stats.bands[int(AgeBand::From28To34)]);
    groupRows(23, stats.band28To34);
    sectionRow(28, "# Screenings between 34-37 weeks: ");
    count(28, stats.bands[int(AgeBand::From34To37)]);
    sectionRow(30, "# Screenings at greater than 37 weeks: ");
    count(30, stats.bands[int(AgeBand::Above37)]);
}

// How a period sheet writes its first column: a date cell for days, or text for months and week
// starts.
enum class PeriodLabel { Date, Month, Week };

// The texts and label style that tell the day, month and week sheets apart.
struct PeriodSheet {
    const char* name;
    const char* title;
    const char* periodTitle;
    const char* bandTitle;
    PeriodLabel label;
};

// Columns B to H of a period row.
constexpr int kCountColumns = 7;
std::array<int, kCountColumns> countColumns(const PeriodCounts& p)
{
    // Abnormal, column E, is the 75th plus the 95th group; the not-obtained group is not part of
    // it.
    return {p.total, p.band28To34, p.groups.normal, p.groups.percentile75 + p.groups.percentile95,
            p.groups.percentile75, p.groups.percentile95, p.groups.notObtained};
}

// Writes one period sheet. The title spans A1:L1, the range and place head is on row 2, and the
// band banner and column headers are on rows 3 and 4. The totals are on row 5, with one row per
// period from row 6. `formulaCount` sets how far the totals' SUM ranges reach.
void writePeriodSheet(XlsxDocument& document, const PeriodSheet& sheet, const std::vector<PeriodCounts>& periods,
                      int formulaCount, const RegisterHead& head, const RegisterFormats& formats)
{
    document.addSheet(QString::fromLatin1(sheet.name));
    document.mergeCells(QStringLiteral("A1:L1"));
    document.writeString(1, 1, QString::fromLatin1(sheet.title), formats.title);
    document.setColumnWidth(1, 10, 15);
    // The call above gives columns A to J width 15 and this one widens A alone to 20; in the other
    // order A would end at 15.
    document.setColumnWidth(1, 1, 20);

    document.setRowHeight(2, 20);
    const char* labels[] = {"Date range: from", "to:", "Province:", "District:", "Site:", "Subset:"};
    for (int i = 0; i < 6; ++i)
        document.writeString(2, 1 + 2 * i, QString::fromLatin1(labels[i]), formats.label);
    document.writeDate(2, 2, head.from, formats.value);
    document.writeDate(2, 4, head.to, formats.value);
    document.writeString(2, 6, head.province, formats.value);
    document.writeString(2, 8, head.district, formats.value);
    document.writeString(2, 10, head.site, formats.value);
    document.writeString(2, 12, head.subsetName, formats.value);

    document.mergeCells(QStringLiteral("C3:H3"));
    document.writeString(3, 3, QStringLiteral("Data for 28-34 weeks"), formats.bandHeader);

    const QString headers[] = {QString::fromLatin1(sheet.periodTitle),
                               QStringLiteral("Total #cases screened"),
                               QString::fromLatin1(sheet.bandTitle),
                               QStringLiteral("Normal"),
                               QStringLiteral("Abnormal (>75% + >95%)"),
                               QStringLiteral("On or above 75th Percentile"),
                               QStringLiteral("On or above 95th Percentile"),
                               QStringLiteral("Pelorian attempted but not obtained"),
                               QString()};
    for (int i = 0; i < 9; ++i) {
        if (headers[i].isEmpty())
            document.writeBlank(4, 1 + i, formats.header);
        else
            document.writeString(4, 1 + i, headers[i], formats.header);
    }
    // Called only after the headers and column widths are in place, because it measures the
    // wrapped texts against the widths set so far.
    document.fitRowToWrappedText(4);

    // The totals carry their sums as stored results too: the upload program and spreadsheets
    // that do not recalculate read those, and would otherwise see 0.
    document.writeString(5, 1, QStringLiteral("Totals:"), formats.header);
    // Each SUM covers rows 6 to `formulaCount` + 15. Example: 30 days give lastRow 45, so B6:B45
    // spans data rows 6 to 35. The loop adds only periods whose row falls in that range, so the
    // stored result equals what the formula computes.
    const int lastRow = formulaCount + 15;
    std::array<double, kCountColumns> totals{};
    for (std::size_t i = 0; i < periods.size() && int(i) + 6 <= lastRow; ++i) {
        const std::array<int, kCountColumns> counts = countColumns(periods[i]);
        for (int k = 0; k < kCountColumns; ++k)
            totals[std::size_t(k)] += counts[std::size_t(k)];
    }
    for (int k = 0; k < kCountColumns; ++k) {
        // Count columns 2 to 8 carry the letters B to H.
        const QString letter(QLatin1Char(char('B' + k)));
        document.writeFormula(5, k + 2, QStringLiteral("=SUM(") + letter + QStringLiteral("6:") + letter
                                            + QString::number(lastRow) + QLatin1Char(')'),
                              totals[std::size_t(k)], formats.header);
    }

    int row = 6;
    for (const PeriodCounts& p : periods) {
        switch (sheet.label) {
        case PeriodLabel::Date:
            document.writeDate(row, 1, p.start);
            break;
        case PeriodLabel::Month:
            // Month and week labels are written as text, not as dates, so these cells get no date
            // format.
            document.writeString(row, 1, p.start.toString(QStringLiteral("yyyy-MMM")));
            break;
        case PeriodLabel::Week:
            document.writeString(row, 1, p.start.toString(QStringLiteral("yyyy-MM-dd")));
            break;
        }
        const std::array<int, kCountColumns> counts = countColumns(p);
        for (int k = 0; k < kCountColumns; ++k)
            document.writeNumber(row, k + 2, counts[std::size_t(k)]);
        ++row;
    }
}

} // namespace

RegisterFormats makeRegisterFormats()
{
    RegisterFormats f;
    f.title.fontColour = Qt::white;
    f.title.bold = true;
    f.title.fontSize = 16;
    f.title.hAlign = XlsxFormat::HCentre;
    f.title.vAlign = XlsxFormat::VCentre;
    f.title.border = XlsxFormat::Dotted;
    f.title.background = QColor(40, 40, 150);

    // `note` copies `title`, `value` copies `label` and `bandHeader` copies `header`, so each base
    // must be complete before it is copied.
    f.note = f.title;
    f.note.fontSize = 8;
    f.note.bold = false;
    f.note.wrap = true;
    f.note.hAlign = XlsxFormat::HLeft;

    f.label.fontColour = Qt::black;
    f.label.italic = true;
    f.label.fontSize = 11;
    f.label.hAlign = XlsxFormat::HRight;
    f.label.vAlign = XlsxFormat::VTop;
    f.label.wrap = true;
    f.label.background = QColor(240, 240, 240);

    f.value = f.label;
    f.value.hAlign = XlsxFormat::HLeft;

    f.header.fontColour = Qt::black;
    f.header.bold = true;
    f.header.fontSize = 10;
    f.header.hAlign = XlsxFormat::HCentre;
    f.header.border = XlsxFormat::Dotted;
    f.header.wrap = true;

    f.bandHeader = f.header;
    f.bandHeader.background = QColor(218, 238, 243);
    return f;
}

// The three vectors grow together, so one index names the same row in each; size() reads
// `classes`.
void RegisterRows::append(float gestationalAge, int rowClass, const QDate& date)
{
    gestationalAges.push_back(gestationalAge);
    classes.push_back(rowClass);
    dates.push_back(date);
}

// Rows of unknown gestational age count with the 75th group and RiAtLeastOne rows with the 95th.
// Any other code, such as a row without a measurement, falls to None and is counted in no group.
RiskGroup riskGroup(int rowClass)
{
    switch (rowClass) {
    case int(RiskClass::Normal):
        return RiskGroup::Normal;
    case int(RiskClass::Between75thAnd95th):
    case int(RiskClass::UnknownGa):
        return RiskGroup::Percentile75;
    case int(RiskClass::AtOrAbove95th):
    case int(RiskClass::RiAtLeastOne):
        return RiskGroup::Percentile95;
    case kNotObtainedClass:
        return RiskGroup::NotObtained;
    default:
        return RiskGroup::None;
    }
}

// The weeks.days value is compared as a plain number: 33.6 is 28-34, 34.0 is 34-37, and exactly
// 37.0 is still 34-37. An unknown age stored as 0 falls below 28.
AgeBand ageBand(float g)
{
    if (g < 28.0f)
        return AgeBand::Below28;
    if (g < 34.0f)
        return AgeBand::From28To34;
    if (g <= 37.0f)
        return AgeBand::From34To37;
    return AgeBand::Above37;
}

// None is counted nowhere, so the four groups can sum to less than the number of rows added.
void GroupCounts::add(RiskGroup group)
{
    switch (group) {
    case RiskGroup::Normal:
        ++normal;
        break;
    case RiskGroup::Percentile75:
        ++percentile75;
        break;
    case RiskGroup::Percentile95:
        ++percentile95;
        break;
    case RiskGroup::NotObtained:
        ++notObtained;
        break;
    case RiskGroup::None:
        break;
    }
}

// Every row counts in the total and in exactly one band, so the four bands sum to the total, while
// the groups may not.
OverallStatistics countOverall(const RegisterRows& rows)
{
    OverallStatistics stats;
    for (int i = 0; i < rows.size(); ++i) {
        const RiskGroup group = riskGroup(rows.classes[size_t(i)]);
        const AgeBand band = ageBand(rows.gestationalAges[size_t(i)]);
        ++stats.total;
        stats.groups.add(group);
        ++stats.bands[int(band)];
        if (band == AgeBand::From28To34)
            stats.band28To34.add(group);
    }
    return stats;
}

// One row per day, including days without rows, each with `start` set to its own day, since table
// entries carry none. Invalid bounds give no rows. A reversed range also gives none, and the
// reserve is then clamped to 0.
std::vector<PeriodCounts> countPerDay(const RegisterRows& rows, const QDate& from, const QDate& to)
{
    const DayTable days = dayTable(rows);
    std::vector<PeriodCounts> periods;
    if (!from.isValid() || !to.isValid())
        return periods;
    periods.reserve(size_t(std::max<qint64>(0, from.daysTo(to) + 1)));
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        PeriodCounts counts;
        if (const PeriodCounts* day = dayCounts(days, d))
            counts = *day;
        counts.start = d;
        periods.push_back(counts);
    }
    return periods;
}

// Two days share a month when both the month and the year match.
std::vector<PeriodCounts> countPerMonth(const RegisterRows& rows, const QDate& from, const QDate& to,
                                        int* closedInWalk)
{
    return walk(
        rows, from, to, closedInWalk,
        [](const QDate& a, const QDate& b) { return a.month() == b.month() && a.year() == b.year(); }, monthStart);
}

std::vector<PeriodCounts> countPerWeek(const RegisterRows& rows, const QDate& from, const QDate& to,
                                       int* closedInWalk)
{
    // Only ISO week numbers are compared; that is enough because `walk` only ever compares two
    // consecutive days.
    return walk(
        rows, from, to, closedInWalk, [](const QDate& a, const QDate& b) { return a.weekNumber() == b.weekNumber(); },
        weekStart);
}

// The day sheet's SUM ranges are sized by its day count. The month and week sheets are sized by
// the periods closed inside their walks, so their trailing row still lies in range. `closed` is
// reused: countPerWeek overwrites the month value before the week sheet reads it.
void writeStatisticsSheets(XlsxDocument& document, const RegisterRows& rows, const RegisterHead& head,
                           const RegisterFormats& formats)
{
    writeOverallSheet(document, rows, head, formats);

    const std::vector<PeriodCounts> days = countPerDay(rows, head.from, head.to);
    writePeriodSheet(document,
                     {"Statistics per day", "Pelorian register: Statistics per day ", "Date",
                      "Total between 28-34 weeks", PeriodLabel::Date},
                     days, int(days.size()), head, formats);

    int closed = 0;
    const std::vector<PeriodCounts> months = countPerMonth(rows, head.from, head.to, &closed);
    writePeriodSheet(document,
                     {"Statistics per month", "Pelorian register: Statistics per month ", "Date (Month)",
                      "Between 28-34 weeks", PeriodLabel::Month},
                     months, closed, head, formats);

    const std::vector<PeriodCounts> weeks = countPerWeek(rows, head.from, head.to, &closed);
    writePeriodSheet(document,
                     {"Statistics per week", "Pelorian register: Statistics per week ", "Date (week starting)",
                      "#Cases Between 28-34 weeks", PeriodLabel::Week},
                     weeks, closed, head, formats);
}
