#pragma once
// "Select connection mode": USB, Bluetooth (with the paired devices listed) or the original
// probe. Probe runs it modally and reacts to its signals. GUI thread only.

#include "app/prompter.h"
#include "probe/settingsdialog.h"

#include <QDialog>

namespace Ui {
class ModeSelectDialog;
}

class ModeSelectDialog : public QDialog {
    Q_OBJECT

public:
    explicit ModeSelectDialog(QWidget* parent = nullptr, Prompter& prompter = Prompter::standard());
    ~ModeSelectDialog() override;

    bool isCancelled() const { return m_cancelled; }
    void reset();

signals:
    void BTconnectToPort(SettingsDialog::Settings n);
    void BTmodeSelected();
    void USBmodeSelected();
    void ORIGmodeSelected();

public slots:
    /// Closes the dialog and withdraws a "Cannot connect to probe." box still open.
    void connectSuccess();
    /// The "Connection Error" box (modal), then closes the dialog.
    void connectFail(QString detail);

private slots:
    void on_btnUSBMode_clicked();
    void on_btnBTMode_clicked();
    void on_btn_BTconnect_clicked();
    void on_btnCancelUSB_clicked();
    void on_btnOrigMode_clicked();
    void on_btnCancelBT_clicked();

private:
    void showWaitingPage();
    /// This dialog while shown, else the window it belongs to (itself when it has none).
    QWidget* errorParent();

    Ui::ModeSelectDialog* ui;
    Prompter& m_prompter;
    bool m_cancelled = false;
};
