// Writes a patient into a new encrypted database through the installed library with the lines
// the README shows, opens the file again and reads the patient back. Exit code 0 when the row
// reads back as written.
#include "database/peloriandatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int check(const QString& path)
{
    int id = 0;
    {
        PelorianDatabase database(path);
        database.setVerbosity(0);
        if (!database.upgrade())
            return 2;
        const AddResult added = database.addPatient("F 17", "Anna", "Bell", QDate(1990, 1, 2),
                                                    "ID9", "HP3", 0);
        if (!added.success)
            return 3;
        id = added.id;
    }
    PelorianDatabase reopened(path);
    const QVariantMap row = reopened.getPatient(id);
    if (row.value("folder").toString() != "F 17" || row.value("name").toString() != "Anna"
        || row.value("date_of_birth").toString() != "1990-01-02")
        return 4;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    const int result = check(dir.filePath("consumer.sqlite3"));
    std::printf(result == 0 ? "read back\n" : "failed %d\n", result);
    return result;
}
