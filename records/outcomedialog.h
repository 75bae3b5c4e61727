#pragma once

#include <QDialog>

namespace Ui {
class OutcomeDialog;
}

/// Modal dialog asking how the patient was managed; yields an Outcome code. GUI thread only.
class OutcomeDialog : public QDialog
{
    Q_OBJECT

public:
    /// Shows itself at once, modal and moved 100 px down, with the item of `outcome` selected;
    /// the first item when `outcome` is not 0..2. The caller then runs exec().
    OutcomeDialog(QWidget* parent, int outcome);
    ~OutcomeDialog() override;

    /// The constructor's code, or the one chosen when the examiner pressed Save.
    int getOutcome() const;

public slots:
    void on_buttonBox_accepted();

private:
    Ui::OutcomeDialog* ui;
    int outcome;
};
