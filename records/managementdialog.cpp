/*
 * Fills the dialog's three labels from one recommendation: a large heading in the recommendation's
 * colour and in small capitals, a bulleted list of its steps, and a fixed disclaimer. The dialog
 * then shrinks to fit them.
 */
#include "records/managementdialog.h"
#include "ui_managementdialog.h"

namespace {

constexpr int kHeadingPointSize = 36;

QString headingHtml(const ManagementRecommendation& recommendation)
{
    const QString indent = QStringLiteral("\n") + QString(35, QLatin1Char(' '));
    // Each arg fills the lowest remaining marker, so %1 takes the heading, %2 the point size and
    // %3 the colour name; the default high colour {200, 50, 50} becomes "#c83232".
    return (QStringLiteral("<html><body><p>") + indent
            + QStringLiteral("<span style=\" font-size:%2pt; font-weight:600; color:%3;"
                             " font-variant:small-caps;\">%1</span>")
            + indent + QStringLiteral("</p></body></html>"))
        .arg(recommendation.heading)
        .arg(kHeadingPointSize)
        .arg(recommendation.colour.name());
}

QString stepsHtml(const QStringList& steps)
{
    QString items;
    for (const QString& step : steps)
        items += QStringLiteral("<li style=\" font-size:14pt;\">%1</li>").arg(step);
    return QStringLiteral("<html><body><ul>%1</ul></body></html>").arg(items);
}

} // namespace

ManagementDialog::ManagementDialog(QWidget* parent, ManagementRecommendation recommendation)
    : QDialog(parent)
    , ui(new Ui::ManagementDialog)
{
    ui->setupUi(this);
    ui->lblHeading->setText(headingHtml(recommendation));
    ui->lblActions->setText(stepsHtml(recommendation.steps));
    ui->lblDisclaimer->setText(tr("These management guidelines are under test conditions."));
    // This runs after the texts are set, so the size fits the heading and the number of steps
    // actually shown.
    adjustSize();
}

ManagementDialog::~ManagementDialog()
{
    delete ui;
}
