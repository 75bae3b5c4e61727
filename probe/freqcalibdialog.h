#pragma once
// Lists the transmit-level reading found at each step of a frequency sweep. GUI thread only.

#include <QDialog>
#include <QList>
#include <QPointF>

namespace Ui {
class FreqCalibDialog;
}

class FreqCalibDialog : public QDialog {
    Q_OBJECT

public:
    explicit FreqCalibDialog(QWidget* parent = nullptr);
    ~FreqCalibDialog() override;

    void addDataPoint(double freqMHz, double reading);
    void clearData();
    /// (frequency in MHz, reading) of the running sweep.
    const QList<QPointF>& dataPoints() const { return m_points; }

signals:
    void calibCancel();

private slots:
    void on_btn_Cancel_clicked();
    void on_btn_Save_clicked();

private:
    Ui::FreqCalibDialog* ui;
    QList<QPointF> m_points;
};
