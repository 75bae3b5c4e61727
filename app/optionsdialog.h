#pragma once

#include "app/accesspassword.h"
#include "app/optionsvalues.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Prompter;

namespace Ui {
class OptionsDialog;
}

/// What the options dialog takes from its surroundings besides the values. The main window
/// fills iconColour from its style's `icon` and playTestSound with the audio manager's test
/// tone (PelorianManager::playTestSound), so this folder does not depend on the probe's.
struct OptionsDialogContext
{
    QColor iconColour;                                    ///< tint of the reset button's icon
    std::function<void(int device)> playTestSound;        ///< unset: the test button does nothing
    Prompter* prompter = nullptr;                         ///< null: Prompter::standard()
    QString facilityListPath;                             ///< empty: "/facilityList.csv" beside the program
    AccessPassword accessPassword = AccessPassword::configured();
};

/// The modal options dialog: facility, operator, probe serial number, printer, print and
/// logging directories, sound output device, colour range, wall-thump filter and cloud
/// connection. Every edit goes to the dialog's copy of the values; nothing is saved or
/// applied here. Built and shown by its constructor; the main window then runs it modally.
/// GUI thread only.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    OptionsDialog(QWidget* parent, OptionsValues values, OptionsDialogContext context = OptionsDialogContext());
    ~OptionsDialog() override;

    /// Keeps the output devices (device index, UTF-8 name) and lists their names in order.
    void setSoundDevices(std::vector<std::pair<int, std::string>> devices);
    /// Selects the first row of that device index, else row 0.
    void setCurrentSoundDevice(int deviceIndex);

    OptionsValues values() const { return m_values; }
    /// The chosen output device's index; -1 when none.
    int selectedSoundDevice() const { return m_currentDevice; }

    /// The facility list beside the program.
    static QString defaultFacilityListPath();

    void accept() override;

signals:
    void loggingDirChanged();

public slots:
    void on_comboBoxSoundDevices_currentIndexChanged(int index);
    void on_btnTestSound_clicked();
    void on_btnSelectLoggingDir_clicked();
    void on_lineEditSerialNumber_textEdited(const QString& text);
    void on_lineEditOperator_textEdited(const QString& text);
    void on_sliderColorRange_valueChanged(int value);
    void on_cBoxWallThumpFilter_toggled(bool checked);
    void on_btnResetColorRange_clicked();
    void on_rbtnFacebook_toggled(bool checked);
    void on_rbtnWhatsApp_toggled(bool checked);
    void on_rbtnDark_toggled(bool checked);
    void on_cBoxPrinter_currentIndexChanged(const QString& printerName);
    void on_btnPrintDirectory_clicked();
    void on_comboColormap_currentIndexChanged(const QString& colormap);
    /// province + "_" + district + "#" + subdistrict + "_" + site, each part trimmed.
    QString getCombinedInstitution();
    void on_check_cloudConnectEnabled_released();

private:
    void loadFacilityList();
    void showInstitution(const QString& institution);
    void showColorRange();
    void listPrinters();

    std::unique_ptr<Ui::OptionsDialog> m_ui;
    OptionsValues m_values;
    OptionsDialogContext m_context;
    Prompter& m_prompter;
    std::vector<std::pair<int, std::string>> m_soundDevices;
    int m_currentDevice = -1;
};
