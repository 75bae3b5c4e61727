/*
 * Shows each frequency-sweep step as a line of text and keeps the same points in a list.
 */
#include "probe/freqcalibdialog.h"

#include "ui_freqcalibdialog.h"

#include <QDebug>

FreqCalibDialog::FreqCalibDialog(QWidget* parent) : QDialog(parent), ui(new Ui::FreqCalibDialog)
{
    ui->setupUi(this);
    ui->widget_chart->hide();
    // OK only hides the dialog, so the points it holds survive.
    connect(ui->btn_OK, &QPushButton::clicked, this, &QDialog::hide);
}

FreqCalibDialog::~FreqCalibDialog()
{
    delete ui;
}

void FreqCalibDialog::addDataPoint(double freqMHz, double reading)
{
    m_points.append(QPointF(freqMHz, reading));
    // Each step appends a line such as "2.5MHz\t1.23V", with six significant digits.
    ui->textBox->appendPlainText(QStringLiteral("\n%1MHz\t%2V")
                                     .arg(QString::number(freqMHz, 'g', 6))
                                     .arg(QString::number(reading, 'g', 6)));
}

void FreqCalibDialog::clearData()
{
    // Only the list is cleared; the lines already shown stay.
    m_points.clear();
}

void FreqCalibDialog::on_btn_Cancel_clicked()
{
    emit calibCancel();
}

void FreqCalibDialog::on_btn_Save_clicked()
{
    qDebug() << "Implement save TODO";
}
