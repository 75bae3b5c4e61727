#include "mainwindow/resulthistorymodel.h"

#include "database/dopplerdatabase.h"

ResultHistoryModel::ResultHistoryModel(DopplerDatabase* db)
    : db(db)
{
}

ResultHistoryModel::~ResultHistoryModel() = default;

void ResultHistoryModel::refresh()
{
}
