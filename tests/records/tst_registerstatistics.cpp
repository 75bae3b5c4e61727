/*
 * Tests the register statistics counters on RegisterRows built in memory. Each row is appended
 * with a gestational age written as weeks.days, a class code and a date. ageBand maps an age to
 * one of four bands, and countOverall totals groups and bands. countPerDay, countPerWeek and
 * countPerMonth split rows into consecutive periods, and the week and month walks also report how
 * many periods close inside the walk. All dates are in 2024 via day(), except the year-end case.
 */
#include "records/internal/registerstatistics.h"
#include "records/registercolumns.h"

#include <QtTest>

// The statistics of the register, as pure counts over the register row lists.
class TestRegisterStatistics : public QObject
{
    Q_OBJECT

    static QDate day(int month, int d) { return QDate(2024, month, d); }

private slots:
    void bands_data()
    {
        // Ages are read as weeks.days, so 27.6 means 27w6d. The rows fix the boundaries: 28w0d
        // starts the middle band, 37w0d still belongs to 34-37, and an unknown age of 0 counts as
        // below 28.
        QTest::addColumn<float>("g");
        QTest::addColumn<int>("band");
        QTest::newRow("unknown_age") << 0.0f << int(AgeBand::Below28);
        QTest::newRow("27w6d") << 27.6f << int(AgeBand::Below28);
        QTest::newRow("28w0d") << 28.0f << int(AgeBand::From28To34);
        QTest::newRow("33w6d") << 33.6f << int(AgeBand::From28To34);
        QTest::newRow("34w0d") << 34.0f << int(AgeBand::From34To37);
        QTest::newRow("37w0d") << 37.0f << int(AgeBand::From34To37);
        QTest::newRow("37w1d") << 37.1f << int(AgeBand::Above37);
    }
    void bands()
    {
        QFETCH(float, g);
        QFETCH(int, band);
        QCOMPARE(int(ageBand(g)), band);
    }

    void overall()
    {
        RegisterRows rows;
        // As the trailing comments read, codes 1 and 3 both count as 75th and codes 2 and 4 as
        // 95th.
        rows.append(30.0f, 0, day(1, 10));                  // normal, 28-34
        rows.append(33.6f, 1, day(1, 10));                  // 75th, 28-34
        rows.append(0.0f, 3, day(1, 11));                   // 75th (unknown GA), below 28
        rows.append(34.0f, 2, day(1, 11));                  // 95th, 34-37
        rows.append(29.0f, 4, day(1, 12));                  // 95th, 28-34
        rows.append(30.0f, kNotObtainedClass, day(1, 12));  // not obtained, 28-34
        rows.append(31.0f, kNoMeasurementClass, day(1, 12)); // no group, 28-34
        rows.append(37.1f, 0, day(1, 13));                  // normal, above 37

        const OverallStatistics s = countOverall(rows);
        // The total of 8 includes the no-measurement row, while the groups sum to 7: normal 2,
        // 75th 2, 95th 2 and not obtained 1.
        QCOMPARE(s.total, 8);
        QCOMPARE(s.groups.normal, 2);
        QCOMPARE(s.groups.percentile75, 2);
        QCOMPARE(s.groups.percentile95, 2);
        QCOMPARE(s.groups.notObtained, 1);
        QCOMPARE(s.bands[int(AgeBand::Below28)], 1);
        // Five rows fall in 28-34: ages 30, 33.6, 29, 30 and 31.
        QCOMPARE(s.bands[int(AgeBand::From28To34)], 5);
        QCOMPARE(s.bands[int(AgeBand::From34To37)], 1);
        QCOMPARE(s.bands[int(AgeBand::Above37)], 1);
        // The 28-34 breakdown is 30/normal, 33.6/75th, 29/95th and 30/not obtained. The row at 31
        // is in the band but in no group.
        QCOMPARE(s.band28To34.normal, 1);
        QCOMPARE(s.band28To34.percentile75, 1);
        QCOMPARE(s.band28To34.percentile95, 1);
        QCOMPARE(s.band28To34.notObtained, 1);
    }

    void perDay()
    {
        RegisterRows rows;
        rows.append(30.0f, 0, day(1, 10));
        rows.append(20.0f, 2, day(1, 10));
        // The range is inclusive, so 1 to 14 January gives 14 days, and the 10th is index 9. Its
        // band28To34 is 1 because the 20-week row falls below 28.
        const std::vector<PeriodCounts> days = countPerDay(rows, day(1, 1), day(1, 14));
        QCOMPARE(int(days.size()), 14);
        QCOMPARE(days.front().start, day(1, 1));
        QCOMPARE(days.back().start, day(1, 14));
        const PeriodCounts& tenth = days[9];
        QCOMPARE(tenth.start, day(1, 10));
        QCOMPARE(tenth.total, 2);
        QCOMPARE(tenth.band28To34, 1);
        QCOMPARE(tenth.groups.normal, 1);
        QCOMPARE(days[8].total, 0);

        // A reversed range yields no days, unlike countPerMonth, which yields one period (see
        // months_reversed_range).
        QVERIFY(countPerDay(rows, day(1, 14), day(1, 1)).empty());
    }

    // Period walks: (from, to) -> labels of every row, rows closed inside the walk, and
    // the totals of each row for rows on 10 January and 31 January.
    void walks_data()
    {
        QTest::addColumn<bool>("weeks");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<QDate>>("starts");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QList<int>>("totals");

        // Weeks start on Mondays, and 1 January 2024 is a Monday. A period starting 15 January
        // follows after "to", and only the first two periods close inside the walk.
        QTest::newRow("weeks_1_to_14_jan") << true << day(1, 1) << day(1, 14)
                                           << QList<QDate>{day(1, 1), day(1, 8), day(1, 15)} << 2
                                           << QList<int>{0, 1, 0};
        // A mid-week "from" snaps back to Monday 8 January. The 10 January row lies on "from" and
        // is still counted.
        QTest::newRow("weeks_from_midweek") << true << day(1, 10) << day(1, 16)
                                            << QList<QDate>{day(1, 8), day(1, 15)} << 1
                                            << QList<int>{1, 0};
        // Months start on the 1st. January counts 1, not 2, because the row on 10 January is
        // before "from" (15 January). Counting follows the requested range, not the period bounds.
        QTest::newRow("months_15_jan_to_20_mar") << false << day(1, 15) << day(3, 20)
                                                 << QList<QDate>{day(1, 1), day(2, 1), day(3, 1)} << 2
                                                 << QList<int>{1, 0, 0};
        // The not-obtained row on 31 January still adds to the January total of 2. A February
        // period follows, and only January closes inside the walk.
        QTest::newRow("months_whole_january") << false << day(1, 1) << day(1, 31)
                                              << QList<QDate>{day(1, 1), day(2, 1)} << 1
                                              << QList<int>{2, 0};
        // A reversed month range still yields one empty period starting at "from", with nothing
        // closed.
        QTest::newRow("months_reversed_range") << false << day(2, 1) << day(1, 1) << QList<QDate>{day(2, 1)} << 0
                                               << QList<int>{0};
    }
    void walks()
    {
        QFETCH(bool, weeks);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<QDate>, starts);
        QFETCH(int, closed);
        QFETCH(QList<int>, totals);

        RegisterRows rows;
        rows.append(30.0f, 0, day(1, 10));
        rows.append(30.0f, kNotObtainedClass, day(1, 31));
        // The -1 start value makes the comparison fail if the counter never writes closedInWalk.
        int closedInWalk = -1;
        const std::vector<PeriodCounts> periods = weeks ? countPerWeek(rows, from, to, &closedInWalk)
                                                        : countPerMonth(rows, from, to, &closedInWalk);
        QList<QDate> gotStarts;
        QList<int> gotTotals;
        for (const PeriodCounts& p : periods) {
            gotStarts << p.start;
            gotTotals << p.total;
        }
        QCOMPARE(gotStarts, starts);
        QCOMPARE(closedInWalk, closed);
        QCOMPARE(gotTotals, totals);
    }

    // A week walk across a year end keeps ISO weeks (Monday 30 December 2024 starts week 1).
    void weekAcrossYearEnd()
    {
        RegisterRows rows;
        rows.append(30.0f, 1, QDate(2025, 1, 1));
        int closed = 0;
        // 28 December 2024 is a Saturday, so the walk starts on Monday 23 December. The 1 January
        // row falls in the week of 30 December.
        const std::vector<PeriodCounts> periods = countPerWeek(rows, QDate(2024, 12, 28), QDate(2025, 1, 5), &closed);
        QCOMPARE(int(periods.size()), 3);
        QCOMPARE(periods[0].start, QDate(2024, 12, 23));
        QCOMPARE(periods[1].start, QDate(2024, 12, 30));
        QCOMPARE(periods[1].groups.percentile75, 1);
        QCOMPARE(periods[2].start, QDate(2025, 1, 6));
    }
};

QTEST_APPLESS_MAIN(TestRegisterStatistics)
#include "tst_registerstatistics.moc"
