/*
 * Builds the dialog's widgets from its designer form; m_ui owns the generated object.
 */
#include "app/helpdialog.h"

#include "ui_helpdialog.h"

HelpDialog::HelpDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::HelpDialog>())
{
    m_ui->setupUi(this);
}

HelpDialog::~HelpDialog() = default;
