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
        // A word wider than a whole line is broken, after a hyphen where it can be: a
        // surname is printed whole, never cut short or drawn past the edge.
        QTest::newRow("long_word_at_hyphens") << "KHUMALO-DLAMINI-MTHEMBU" << "KHUMALO-DLAMINI-MT"
                                              << QStringList{"KHUMALO-DLAMINI-", "MTHEMBU"};
        QTest::newRow("long_word_after_short_one") << "NO HPRN-4471-2209" << "HPRN-4471-22"
                                                   << QStringList{"NO", "HPRN-4471-", "2209"};
    }
    void wrapToWidth()
    {
        QFETCH(QString, text);
        QFETCH(QString, fitting);
        QFETCH(QStringList, lines);
        const QFontMetricsF metrics(QFont(QStringLiteral("arial"), 10));
        QCOMPARE(::wrapToWidth(text, metrics, metrics.horizontalAdvance(fitting)), lines);
    }

    // Without a hyphen the word breaks where a line is full, and nothing of it is lost.
    void wordWithoutHyphenIsBrokenWhereItFills()
    {
        const QFontMetricsF metrics(QFont(QStringLiteral("arial"), 10));
        const QString word = QStringLiteral("PELOUSB2024000017REVC");
        const double width = metrics.horizontalAdvance(word.left(8)) + 0.5;
        const QStringList lines = ::wrapToWidth(word, metrics, width);
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines.join(QString()), word);
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    }
};

QTEST_MAIN(TestTextTable)
#include "tst_texttable.moc"
