#include "records/texttable.h"

#include <QFontMetricsF>
#include <QtTest>

class TestTextTable : public QObject
{
    Q_OBJECT

private slots:
    // Widths are given in words of the text itself, so the cases hold in any font.
    void wrapToWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fitting"); ///< the widest text a line may hold
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits_as_it_stands") << "ANNA  SMITH" << "ANNA  SMITH" << QStringList{"ANNA  SMITH"};
        QTest::newRow("two_lines") << "NOMVULA THANDEKA PRECIOUS" << "NOMVULA THANDEKA"
                                   << QStringList{"NOMVULA THANDEKA", "PRECIOUS"};
        QTest::newRow("one_word_a_line") << "AB CD EF" << "AB C" << QStringList{"AB", "CD", "EF"};
        QTest::newRow("empty") << "" << "X" << QStringList{""};
    }
    void wrapToWidth()
    {
        QFETCH(QString, text);
        QFETCH(QString, fitting);
        QFETCH(QStringList, lines);
        const QFontMetricsF metrics(QFont(QStringLiteral("arial"), 10));
        QCOMPARE(::wrapToWidth(text, metrics, metrics.horizontalAdvance(fitting)), lines);
    }

    // A word wider than a whole line is shortened with an ellipsis, never drawn past the edge.
    void longWordIsElided()
    {
        const QFontMetricsF metrics(QFont(QStringLiteral("arial"), 10));
        const double width = metrics.horizontalAdvance(QStringLiteral("HPRN-4471"));
        const QStringList lines = ::wrapToWidth(QStringLiteral("NO HPRN-4471-2209-8812"), metrics, width);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("NO"));
        QVERIFY(lines[1].startsWith(QStringLiteral("HPRN")));
        QVERIFY(lines[1].endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(lines[1]) <= width);
    }
};

QTEST_MAIN(TestTextTable)
#include "tst_texttable.moc"
