/*
 * Checks makePrivateFolder, which creates a directory and any missing parents and reports whether
 * the folder was made. On Unix, a new folder must grant the owner full access and give the group
 * and others nothing. A folder that already exists keeps its permissions and still returns true. A
 * plain file at the path makes it return false. Each test works inside its own QTemporaryDir,
 * which is removed when the test ends.
 */
#include "mainwindow/privatefolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The recordings folder is made for its owner alone; what exists is left alone.
class TestPrivateFolder : public QObject
{
    Q_OBJECT

private slots:
    void folders_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("made");
        QTest::newRow("new_folder") << "AudioFiles" << true;
        // Two parent levels do not exist yet, so the call has to create the whole chain.
        QTest::newRow("missing_parents") << "logs/2026/AudioFiles" << true;
        // A trailing separator must still produce the directory itself.
        QTest::newRow("trailing_separator") << "AudioFiles/" << true;
    }

    void folders()
    {
        QFETCH(QString, relative);
        QFETCH(bool, made);
        QTemporaryDir root;
        const QString path = root.filePath(relative);
        QCOMPARE(makePrivateFolder(path), made);
        QVERIFY(QFileInfo(path).isDir());
#ifdef Q_OS_UNIX
        // These are all the group and other bits; every one of them must be clear on a new folder.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions p = QFile::permissions(path);
        QVERIFY(p & QFile::ReadOwner);
        QVERIFY(p & QFile::WriteOwner);
        QVERIFY(p & QFile::ExeOwner);
        QCOMPARE(p & others, QFile::Permissions());
#endif
        // Files can be written into it, and a second call changes nothing.
        QFile wav(QDir(path).filePath("a.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        QVERIFY(makePrivateFolder(path));
    }

    void existingFolderKeepsItsPermissions()
    {
        QTemporaryDir root;
        const QString path = root.filePath("AudioFiles");
        QVERIFY(QDir().mkdir(path));
        // Group read and execute are included, so if the call had reset the folder to owner-only,
        // the comparison below would catch it.
        const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(path, shared));
        QVERIFY(makePrivateFolder(path));
        // The User flags report the current user's access rather than the stored mode, so they are
        // masked out before comparing with the mode set above.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), shared);
    }

    void aFileInTheWayIsNoFolder()
    {
        QTemporaryDir root;
        const QString path = root.filePath("AudioFiles");
        QFile file(path);
        // A regular file is created at the target path, so no directory can be made there.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!makePrivateFolder(path));
    }
};

QTEST_APPLESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
