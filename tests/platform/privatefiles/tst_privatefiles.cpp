/*
 * Exercises the private-file helpers, each test in its own QTemporaryDir, reading results back as
 * octal mode strings through fileMode. One group of helpers makes folders owner-only as they are
 * created. Another restricts entries that already exist, but only when the current user owns them.
 * A third prepares, creates or writes files so that they come out 0600. PrivateCreation is checked
 * as a scoped mask, and isPrivateFolder and isOwnFile as pure rules over DiskEntry values, then
 * against diskEntry on real paths. Rows that need another owner chown to kNobody and are skipped
 * unless run as root.
 */
#include "platform/privatefiles/privatefiles.h"
#include "tests/support/filemode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the bytes, then sets the permissions. A failed QVERIFY here is recorded but only returns
// from this helper, so the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    QVERIFY(QFile::setPermissions(path, permissions));
}

// Returns '<unreadable>' when the file cannot be opened, so an unreadable file never passes for an
// empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// In Qt bits this is 0x6644, which reads back as mode 0644.
const QFile::Permissions kWorldReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
    | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
// Passed to chown as both owner and group so that an entry belongs to another user; only root may
// do that.
constexpr unsigned kNobody = 65534;

} // namespace

// The folders and files that hold patients' data are made for their owner alone; what the user
// chose is left alone.
class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void folders_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QStringList>("madeLevels"); // each folder the call makes
        QTest::newRow("new_folder") << "AudioFiles" << true << QStringList{"AudioFiles"};
        // Every missing parent is made too, and each new level must come out 0700.
        QTest::newRow("missing_parents")
            << "logs/2026/AudioFiles" << true
            << QStringList{"logs", "logs/2026", "logs/2026/AudioFiles"};
        // A trailing separator names the same folder.
        QTest::newRow("trailing_separator") << "AudioFiles/" << true << QStringList{"AudioFiles"};
    }

    void folders()
    {
        QFETCH(QString, relative);
        QFETCH(bool, made);
        QFETCH(QStringList, madeLevels);
        QTemporaryDir root;
        const QString path = root.filePath(relative);
        QCOMPARE(makePrivateFolder(path), made);
        QVERIFY(QFileInfo(path).isDir());
        // fileMode reads the mode back as a four-digit octal string.
        for (const QString& level : madeLevels)
            QCOMPARE(fileMode(root.filePath(level)), QStringLiteral("0700"));
#ifdef Q_OS_UNIX
        // Group and others must have no bits at all, while the owner keeps read, write and enter.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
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
        // Mode 0750. The folder already existed, so makePrivateFolder returns true without taking
        // the group's access away.
        const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(path, shared));
        QVERIFY(makePrivateFolder(path));
        // The User bits are masked out because Qt reports them for the current user, mirroring the
        // owner bits, and shared does not set them.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 shared);
    }

    // The program's own folder and files, found more open than owner-only (an earlier version,
    // a change by hand), are made owner-only again; what another user owns is left alone, and
    // nothing missing is made as a file.
    void ownEntriesAreMadeOwnerOnly_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("before"); // QFile::Permissions; -1: missing
        QTest::addColumn<bool>("others");
        QTest::addColumn<QString>("after"); // mode read back
        QTest::addColumn<bool>("result");
        // Each hex digit is one Qt group (owner, user, group, other), so 0x7755 is mode 0755.
        QTest::newRow("folder_0755") << true << 0x7755 << false << "0700" << true;
        QTest::newRow("folder_0777") << true << 0x7777 << false << "0700" << true;
        QTest::newRow("folder_already_0700") << true << 0x7700 << false << "0700" << true;
        // A missing folder is made owner-only, while a missing file is not made and the call
        // fails.
        QTest::newRow("folder_missing") << true << -1 << false << "0700" << true;
        // Entries owned by another user keep their mode; the folder call still returns true, and
        // the file call returns false.
        QTest::newRow("others_folder_0755") << true << 0x7755 << true << "0755" << true;
        QTest::newRow("file_0644") << false << 0x6644 << false << "0600" << true;
        QTest::newRow("file_0666") << false << 0x6666 << false << "0600" << true;
        QTest::newRow("file_already_0600") << false << 0x6600 << false << "0600" << true;
        QTest::newRow("file_missing") << false << -1 << false << "missing" << false;
        QTest::newRow("others_file_0644") << false << 0x6644 << true << "0644" << false;
    }

    void ownEntriesAreMadeOwnerOnly()
    {
        QFETCH(bool, folder);
        QFETCH(int, before);
        QFETCH(bool, others);
        QFETCH(QString, after);
        QFETCH(bool, result);
        if (others && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QTemporaryDir root;
        const QString path = root.filePath(folder ? "Pelorian_v1" : "settings.json");
        if (before >= 0) {
            if (folder)
                QVERIFY(QDir().mkdir(path));
            else
                writeFile(path, "{\"Institution\": \"Clinic\"}", QFile::Permissions(before));
            QVERIFY(QFile::setPermissions(path, QFile::Permissions(before)));
            if (others)
                QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        }
        QCOMPARE(folder ? makeOwnFolderPrivate(path) : restrictOwnFile(path), result);
        QCOMPARE(fileMode(path), after);
        // Restricting a file changes only its mode; its contents stay as written.
        if (!folder && before >= 0)
            QCOMPARE(readFile(path), QByteArray("{\"Institution\": \"Clinic\"}"));
    }

    void onlyAFileIsRestrictedAsAFile()
    {
        QTemporaryDir root;
        const QString path = root.filePath("pelorian.sqlite3");
        // A folder under a file's name: restrictOwnFile refuses it and leaves its mode at 0755.
        QVERIFY(QDir().mkdir(path));
        QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x7755)));
        QVERIFY(!restrictOwnFile(path));
        QCOMPARE(fileMode(path), QStringLiteral("0755"));
    }

    void aFileInTheWayIsNoFolder()
    {
        QTemporaryDir root;
        const QString path = root.filePath("AudioFiles");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A plain file at the folder's path makes both folder calls fail.
        QVERIFY(!makePrivateFolder(path));
        QVERIFY(!makeOwnFolderPrivate(path));
    }

    // A writer that opens the file by name (a printer truncating it, FFTW) finds it owner-only,
    // whatever was there before; what it then writes is what the file holds.
    void preparedFileStaysOwnerOnlyThroughItsWriter_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("before"); // QFile::Permissions
        QTest::newRow("missing") << false << 0;
        QTest::newRow("world_readable") << true << int(kWorldReadable);
        QTest::newRow("everyone_writes") << true << 0x6666;
    }

    void preparedFileStaysOwnerOnlyThroughItsWriter()
    {
        QFETCH(bool, existing);
        QFETCH(int, before);
        QTemporaryDir root;
        const QString path = root.filePath("report.pdf");
        if (existing)
            writeFile(path, "an older report, longer than the new one", QFile::Permissions(before));
        // Afterwards the file is 0600, whether it was missing, 0644 or 0666. Opening it WriteOnly
        // truncates it but keeps that mode.
        QVERIFY(preparePrivateFile(path));
        QCOMPARE(fileMode(path), QStringLiteral("0600"));
        QFile writer(path);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("%PDF-1.4 new");
        writer.close();
        QCOMPARE(fileMode(path), QStringLiteral("0600"));
        QCOMPARE(readFile(path), QByteArray("%PDF-1.4 new"));
    }

    void nothingIsPreparedWhereNoFileCanBe_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing_folder") << "absent/report.pdf";
        // A missing parent folder is not made, and an existing folder cannot be prepared as a
        // file.
        QTest::newRow("a_folder_in_the_way") << "folder";
    }

    void nothingIsPreparedWhereNoFileCanBe()
    {
        QFETCH(QString, relative);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("folder"));
        QVERIFY(!preparePrivateFile(root.filePath(relative)));
        // Checked for both rows: no row may create the absent folder.
        QVERIFY(!QFileInfo::exists(root.filePath("absent")));
    }

    // A backup or a new database: owner-only from the start, and never over what is there.
    void createdFileIsNewAndOwnerOnly_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("created");
        QTest::newRow("new") << "copy.backup" << true;
        QTest::newRow("existing_file") << "older.backup" << false;
        QTest::newRow("a_folder_in_the_way") << "folder" << false;
        QTest::newRow("missing_folder") << "absent/copy.backup" << false;
    }

    void createdFileIsNewAndOwnerOnly()
    {
        QFETCH(QString, relative);
        QFETCH(bool, created);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("folder"));
        // The file that the second row names. In every row it must keep its content and its 0644
        // mode.
        writeFile(root.filePath("older.backup"), "older", kWorldReadable);
        const QString path = root.filePath(relative);
        QFile file;
        QCOMPARE(createPrivateFile(file, path), created);
        // The QFile is left open only on success.
        QCOMPARE(file.isOpen(), created);
        if (created) {
            QCOMPARE(fileMode(path), QStringLiteral("0600"));
            QCOMPARE(file.write("new"), qint64(3));
            file.close();
            QCOMPARE(readFile(path), QByteArray("new"));
        }
        QCOMPARE(readFile(root.filePath("older.backup")), QByteArray("older"));
        QCOMPARE(fileMode(root.filePath("older.backup")), QStringLiteral("0644"));
    }

    void anotherUsersFileIsNotWrittenInto()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QTemporaryDir root;
        const QString path = root.filePath("report.pdf");
        // The file is writable by others and owned by another user, and preparePrivateFile refuses
        // it.
        writeFile(path, "planted", kWorldReadable | QFile::WriteOther);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        QVERIFY(!preparePrivateFile(path));
    }

    void writtenFileIsOwnerOnlyAndComplete_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new_file") << false << QByteArray("{\"Institution\": \"Clinic\"}");
        QTest::newRow("replaces_world_readable")
            << true << QByteArray("{\"Institution\": \"Clinic\"}");
        // An empty write still replaces the old settings, leaving an empty owner-only file.
        QTest::newRow("empty") << true << QByteArray();
    }

    void writtenFileIsOwnerOnlyAndComplete()
    {
        QFETCH(bool, existing);
        QFETCH(QByteArray, bytes);
        QTemporaryDir root;
        const QString path = root.filePath("settings.json");
        if (existing)
            writeFile(path, "old settings that are longer than the new ones", kWorldReadable);
        QString error;
        // error carries the reason when the write fails and is shown as the failure message.
        QVERIFY2(writePrivateFile(path, bytes, &error), qPrintable(error));
        QCOMPARE(fileMode(path), QStringLiteral("0600"));
        QCOMPARE(readFile(path), bytes);
        // No temporary file is left beside it.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"settings.json"});
    }

    void failedWriteLeavesNothing()
    {
        QTemporaryDir root;
        QString error;
        // The parent is missing, so the write fails, fills error and does not make the parent.
        QVERIFY(!writePrivateFile(root.filePath("absent/settings.json"), "{}", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(root.filePath("absent")));
    }

    // Qt's lock file asks for no mode: made while the mask lives, it is owner-only; afterwards
    // the process makes files as before.
    void privateCreationLastsItsScope()
    {
        QTemporaryDir root;
        const auto create = [&root](const QString& name) {
            QFile file(root.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        };
        create("before");
        {
            // Lives to the closing brace. The check that 'after' matches 'before' shows that the
            // process's earlier mask comes back once it is gone.
            const PrivateCreation ownerOnly;
            create("inside");
            QVERIFY(QDir(root.path()).mkdir("folder"));
        }
        create("after");
        QCOMPARE(fileMode(root.filePath("inside")), QStringLiteral("0600"));
        QCOMPARE(fileMode(root.filePath("folder")), QStringLiteral("0700"));
        QCOMPARE(fileMode(root.filePath("after")), fileMode(root.filePath("before")));
    }

    // Whether a folder may hold what others must not take over, and a file be trusted as ours.
    void trustRule_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<unsigned>("owner");
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<bool>("privateFolder");
        QTest::addColumn<bool>("ownFile");
        // The rule takes the current user's id as its second argument, and 1000 plays that part
        // below.
        const unsigned me = 1000;
        const unsigned other = 1001;
        // Owner-only folders pass even without write (0500). Any group or other bit, the sticky
        // bit, or another owner, root included, fails.
        QTest::newRow("own_folder_0700") << true << true << me << 0700u << true << false;
        QTest::newRow("own_folder_0500") << true << true << me << 0500u << true << false;
        QTest::newRow("own_folder_group_enters") << true << true << me << 0710u << false << false;
        QTest::newRow("own_folder_others_enter") << true << true << me << 0701u << false << false;
        QTest::newRow("own_folder_0755") << true << true << me << 0755u << false << false;
        QTest::newRow("own_folder_sticky_1777") << true << true << me << 01777u << false << false;
        QTest::newRow("others_folder_0700") << true << true << other << 0700u << false << false;
        QTest::newRow("roots_folder_0700") << true << true << 0u << 0700u << false << false;
        // Any entry that is not a folder counts as an own file when the owner matches, whatever
        // its mode; another owner or a missing entry never does.
        QTest::newRow("own_socket") << true << false << me << 0700u << false << true;
        QTest::newRow("own_file_0644") << true << false << me << 0644u << false << true;
        QTest::newRow("others_socket") << true << false << other << 0777u << false << false;
        QTest::newRow("others_lock") << true << false << other << 0600u << false << false;
        QTest::newRow("missing") << false << false << me << 0u << false << false;
    }

    void trustRule()
    {
        QFETCH(bool, exists);
        QFETCH(bool, isFolder);
        QFETCH(unsigned, owner);
        QFETCH(unsigned, mode);
        QFETCH(bool, privateFolder);
        QFETCH(bool, ownFile);
        // The rules are checked on plain values, without touching the disk.
        const DiskEntry entry{exists, isFolder, owner, mode};
        QCOMPARE(isPrivateFolder(entry, 1000), privateFolder);
        QCOMPARE(isOwnFile(entry, 1000), ownFile);
    }

    void diskEntryIsWhatIsOnDisk()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("runtime");
        QVERIFY(makePrivateFolder(folder));
        QVERIFY(isPrivateFolder(diskEntry(folder), currentUserId()));
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        // mode holds the permission bits alone, without the type bits, so it compares equal to
        // 0755.
        QCOMPARE(diskEntry(folder).mode, 0755u);
        QVERIFY(!isPrivateFolder(diskEntry(folder), currentUserId()));
        const QString socket = QDir(folder).filePath("socket");
        // An owner-only plain file named socket passes isOwnFile.
        writeFile(socket, "", QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(isOwnFile(diskEntry(socket), currentUserId()));
        QVERIFY(!diskEntry(root.filePath("absent")).exists);
    }
};

// Runs without an application object.
QTEST_APPLESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
