// The history search's wildcard matching finds exactly what QRegExp's wildcard search finds,
// for every pattern an examiner may type: stars in any number, sets, a lone '[', backslashes.
#include "mainwindow/wildcardsearch.h"

#include <QRegExp>
#include <QtTest>

#include <random>

namespace {

// Texts as the history shows them, and texts made of the pattern characters themselves.
const QStringList kTexts = {
    "",
    "q",
    "Q",
    "Smith",
    "Goldsmith",
    "SMITS",
    "Surname123",
    "Name9999",
    "F000123",
    "rec_12345.wav",
    "2024-04-02 14:05:00",
    "0.61",
    "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaq",
    "a*b",
    "a\\b",
    "a\\*b",
    "\\",
    "\\\\",
    "[x]",
    "]",
    "[",
    "[]",
    "x]z",
    "*",
    "?",
    "^S",
    "h$",
    "(a|b)",
    "a.b",
    "Straße",
    "STRASSE",
    "ΣΊΣΥΦΟΣ",
    "σίσυφος",
    "Ånström",
    "a\nb",
    "\n",
    QString::fromUtf8("x\xF0\x9F\x98\x80y"), // one character beyond the 16-bit range
};

QString sixtyFour()
{
    return QString(63, QLatin1Char('a')) + QLatin1Char('q');
}

bool regExpFinds(const QString& pattern, const QString& text)
{
    return QRegExp(pattern, Qt::CaseInsensitive, QRegExp::Wildcard).indexIn(text) != -1;
}

QStringList mismatches(const QString& pattern)
{
    const WildcardSearch search(pattern);
    QStringList wrong;
    for (const QString& text : kTexts)
        if (search.matches(text) != regExpFinds(pattern, text))
            wrong << QStringLiteral("\"%1\" on \"%2\"").arg(pattern, text);
    return wrong;
}

} // namespace

class TestWildcardSearch : public QObject
{
    Q_OBJECT

private slots:
    void sameMatchesAsRegExp_data()
    {
        QTest::addColumn<QString>("pattern");
        const QStringList patterns = {
            "a", "q", "*q", "*****q", "**********q", "q*", "q*****", "*", "**********", "",
            "?", "??", "?*?", "*?*", "[", "[]", "[]]", "[]*]", "[^]a]", "[*]", "[**]", "[a*",
            "]", "\\", "\\\\", "\\*", "\\\\*", "a\\*b", "\\*q", "\\[*]", "\\[x]", "[x\\]",
            "[a-z]", "[^a-z]", "[!s]mith", "smi*h", "s*i*t*h", "SMI*H", "sm?ts", "f00[12]",
            "a.b", "(", "ann|bea", "^S", "h$", "0.61", "2024-04-02 14", "*.wav", "rec_*5.wav",
            "straße", "ſtrasse", "σίσυφος", "ΣΊΣΥΦΟΣ", "ånström", sixtyFour(),
            "*" + sixtyFour(), sixtyFour() + "*", "a*a*a*a*a*a*a*a*a*a*q", "?*?*?*?*?*?*?*?*q",
            "??*??", "x?y", "x??y", "?\\?", "\\??", "a\nb",
        };
        for (const QString& pattern : patterns)
            QTest::addRow("%d:%s", int(patterns.indexOf(pattern)), qPrintable(pattern.left(24)))
                << pattern;
    }
    void sameMatchesAsRegExp()
    {
        QFETCH(QString, pattern);
        const QStringList wrong = mismatches(pattern);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }

    // Short patterns over the characters that carry meaning, drawn at random with a fixed
    // seed: where a star, a set or a backslash ends is where a split could go wrong.
    void sameMatchesAsRegExpOnDrawnPatterns()
    {
        const QString alphabet = QStringLiteral("aq*?[]^\\!-x.");
        std::mt19937 draw(20240402);
        std::uniform_int_distribution<int> length(1, 8);
        std::uniform_int_distribution<int> character(0, int(alphabet.size()) - 1);
        QStringList wrong;
        for (int n = 0; n < 4000 && wrong.size() < 10; ++n) {
            QString pattern;
            for (int i = length(draw); i > 0; --i)
                pattern += alphabet.at(character(draw));
            wrong << mismatches(pattern);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }

    void emptyOnlyForTheEmptyText()
    {
        QVERIFY(WildcardSearch().isEmpty());
        QVERIFY(WildcardSearch(QString()).isEmpty());
        QVERIFY(!WildcardSearch(QStringLiteral("*")).isEmpty());
        QVERIFY(!WildcardSearch(QStringLiteral(" ")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWildcardSearch)
#include "tst_wildcardsearch.moc"
