#pragma once

#include "records/managementrecommendation.h"

#include <QDialog>

namespace Ui {
class ManagementDialog;
}

/// Modal dialog showing the management advice for one result. GUI thread only.
class ManagementDialog : public QDialog
{
    Q_OBJECT

public:
    ManagementDialog(QWidget* parent, ManagementRecommendation recommendation);
    ~ManagementDialog() override;

private:
    Ui::ManagementDialog* ui;
};
