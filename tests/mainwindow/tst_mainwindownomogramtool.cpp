#include "mainwindow/outsideprograms.h"
#include "tests/mainwindow/windowfixture.h"

#include <QAbstractButton>

namespace {

// The nomogram tool's stand-in beside this test program: it notes that it ran, with how many
// arguments it got.
const char* const kStandIn = "#!/bin/sh\necho \"started $#\" >> \"$TOOL_LOG\"\n";

QString toolPath()
{
    return outsideProgramPath(QCoreApplication::applicationDirPath(),
                              QStringLiteral("HalverdinTool"));
}

} // namespace

// The "Halverdin Tool" button starts the nomogram tool as a program beside this one.
class TestMainWindowNomogramTool : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(toolPath());
        f = std::make_unique<WindowFixture>();
        f->open();
        qputenv("TOOL_LOG", QFile::encodeName(f->home.filePath(QStringLiteral("tool.log"))));
    }

    void cleanup()
    {
        f.reset();
        QFile::remove(toolPath());
    }

    // Missing, the examiner is told where it was looked for; once it is there, the same button
    // starts it, with no arguments and no message.
    void missingToolIsReportedThenStarts()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Outside program not found: .*HalverdinTool"));
        f->widget<QAbstractButton>("btnAuxTool")->click();
        QCOMPARE(f->prompter.kinds(),
                 QList<ScriptedPrompter::Kind>{ScriptedPrompter::Kind::Warning});
        QCOMPARE(f->prompter.calls.first().title, QStringLiteral("Halverdin Tool"));
        QVERIFY2(f->prompter.calls.first().text.endsWith(QDir::toNativeSeparators(toolPath())),
                 qPrintable(f->prompter.calls.first().text));
        QVERIFY(f->prompter.calls.first().parented);
        QVERIFY(f->opened.urls.isEmpty());

        QFile tool(toolPath());
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write(kStandIn);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f->prompter.calls.clear();
        f->widget<QAbstractButton>("btnAuxTool")->click();
        QFile log(f->home.filePath(QStringLiteral("tool.log")));
        QTRY_VERIFY(log.exists() && log.size() > 0);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("started 0\n"));
        QVERIFY(f->prompter.calls.isEmpty());
        QVERIFY(f->opened.urls.isEmpty());
    }

    // A file there that is no program: the start fails and the examiner is told.
    void toolThatCannotStartIsReported()
    {
        QFile tool(toolPath());
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write(kStandIn);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f->widget<QAbstractButton>("btnAuxTool")->click();
        QCOMPARE(f->prompter.kinds(),
                 QList<ScriptedPrompter::Kind>{ScriptedPrompter::Kind::Warning});
        QTest::qWait(100);
        QVERIFY(!QFile::exists(f->home.filePath(QStringLiteral("tool.log"))));
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(TestMainWindowNomogramTool)
#include "tst_mainwindownomogramtool.moc"
