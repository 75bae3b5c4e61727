#include "records/outcomedialog.h"
#include "ui_outcomedialog.h"

#include "records/outcome.h"

#include <QBrush>
#include <QColor>

OutcomeDialog::OutcomeDialog(QWidget* parent, int outcome)
    : QDialog(parent)
    , ui(new Ui::OutcomeDialog)
    , outcome(outcome)
{
    ui->setupUi(this);

    const QColor colours[] = {QColor(0, 181, 46), QColor(191, 96, 0), QColor(206, 0, 0)};
    for (int code = 0; code < 3; ++code) {
        ui->comboBox->insertItem(code, outcomeText(code));
        ui->comboBox->setItemData(code, QBrush(colours[code]), Qt::ForegroundRole);
    }
    if (outcome >= 0 && outcome < 3)
        ui->comboBox->setCurrentIndex(outcome);

    // Modal before it is shown: exec() on a dialog that is visible already would leave the
    // main window usable behind it.
    setModal(true);
    show();
    move(pos() + QPoint(0, 100));
}

OutcomeDialog::~OutcomeDialog()
{
    delete ui;
}

int OutcomeDialog::getOutcome() const
{
    return outcome;
}

void OutcomeDialog::on_buttonBox_accepted()
{
    outcome = outcomeFromText(ui->comboBox->currentText());
}
