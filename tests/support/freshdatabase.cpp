/*
 * Opens a quiet database in the temporary folder; valid only when its upgrade succeeds.
 */
#include "tests/support/freshdatabase.h"

FreshDatabase::FreshDatabase(const QString& fileName)
    : path(dir.filePath(fileName))
{
    if (!dir.isValid())
        return;
    db = std::make_unique<PelorianDatabase>(path);
    db->setVerbosity(0);
    valid = db->upgrade();
}
