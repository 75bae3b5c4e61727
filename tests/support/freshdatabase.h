#pragma once

#include "database/peloriandatabase.h"

#include <QTemporaryDir>

#include <memory>

/// A new encrypted PelorianDatabase with the current schema in a temporary folder of its own,
/// removed with it. Quiet (verbosity 0).
class FreshDatabase
{
public:
    explicit FreshDatabase(const QString& fileName = QStringLiteral("pelorian.sqlite3"));

    /// The folder exists and the schema was written.
    bool isValid() const { return valid; }
    PelorianDatabase* get() const { return db.get(); }
    PelorianDatabase* operator->() const { return db.get(); }
    QString filePath() const { return path; }
    /// The temporary folder holding the file, for other files of a test.
    const QTemporaryDir& folder() const { return dir; }

private:
    // Declared first so that it goes last, after the connection to its file closed.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<PelorianDatabase> db;
    bool valid = false;
};
