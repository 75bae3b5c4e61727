/*
 * Checks the PBKDF2-SHA256 derivation against fixed vectors, that a salted hash matches only the
 * exact typed text, and that the configured and an empty password accept no guessable input.
 */
#include "app/accesspassword.h"

#include <QtTest>

class TestAccessPassword : public QObject
{
    Q_OBJECT

private slots:
    void pbkdf2Vectors_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("expectedHex");
        QTest::newRow("one_iteration") << QByteArray("password") << QByteArray("salt") << 1
                                       << QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        // Asks for 40 bytes, more than one 32-byte SHA-256 block, so the output must join two
        // blocks.
        QTest::newRow("two_blocks") << QByteArray("password") << QByteArray("salt") << 4096
                                    << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"
                                                  "f7ad98c1b458ce3f");
        QTest::newRow("long_password_and_salt")
            << QByteArray("passwordPASSWORDpassword") << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096
            << QByteArray("348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
    }

    void pbkdf2Vectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, expectedHex);
        const QByteArray derived =
            AccessPassword::pbkdf2Sha256(password, salt, iterations, expectedHex.size() / 2);
        // Comparing hex strings shows a mismatch readably.
        QCOMPARE(derived.toHex(), expectedHex);
    }

    void matchesOnlyTheExactText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact") << "Kaf23 x" << true;
        // Matching is case-sensitive, and neither a prefix nor a longer text passes.
        QTest::newRow("other_case") << "kaf23 x" << false;
        QTest::newRow("prefix") << "Kaf23" << false;
        QTest::newRow("longer") << "Kaf23 xx" << false;
        QTest::newRow("empty") << "" << false;
    }

    void matchesOnlyTheExactText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        // The stored hash is derived here from the exact text, with the same salt and 1000
        // iterations that are given to the constructor.
        const AccessPassword password(salt, AccessPassword::pbkdf2Sha256("Kaf23 x", salt, 1000, 32), 1000);
        QCOMPARE(password.matches(typed), matches);
    }

    void configuredPasswordIsAHashOnly()
    {
        const AccessPassword configured = AccessPassword::configured();
        QVERIFY(!configured.matches(QString()));
        QVERIFY(!configured.matches(QStringLiteral("password")));
        // An empty salt and an empty hash must not turn an empty entry into a match.
        QVERIFY(!AccessPassword({}, {}, 1000).matches(QString()));
    }
};

QTEST_GUILESS_MAIN(TestAccessPassword)
#include "tst_accesspassword.moc"
