#pragma once

#include "database/peloriandatabaseexport.h"

#include <QSqlDatabase>
#include <QString>

class DopplerDatabase;

/// The one way of writing several statements as one. Takes the database's write lock before
/// anything is written (BEGIN IMMEDIATE): a database busy elsewhere costs one busy wait and one
/// error, not one per statement. Rolled back on destruction unless committed. Same thread as the
/// database, and ended before it.
class PELORIANDATABASE_EXPORT WriteTransaction
{
public:
    explicit WriteTransaction(DopplerDatabase& database);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    /// The lock is held: what was written since construction is neither committed nor rolled back.
    bool isHeld() const;
    /// False when the commit failed: the lock is still held and rolled back on destruction.
    bool commit();
    /// Takes back what was written since construction; does nothing when not held.
    void rollback();
    /// Why taking the lock or committing failed ("database is locked" while another connection
    /// holds it); empty otherwise.
    QString error() const;

private:
    bool run(const char* statement);

    QSqlDatabase connection;
    bool held = false;
    QString failure;
};
