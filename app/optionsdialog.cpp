/*
 * Edits a copy of the options held in m_values: the constructor fills each widget from it, and the
 * auto-connected slots write each change back. accept() checks the institution and operator before
 * closing. The institution is shown in four combos; getCombinedInstitution() joins them into one
 * stored text, and showInstitution() splits it again. Turning cloud access off needs the access
 * password, and prompts go through the Prompter the context supplies, or the standard one.
 */
#include "app/optionsdialog.h"

#include "platform/printers/printers.h"
#include "app/prompter.h"
#include "app/styleimagecache.h"
#include "ui_optionsdialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const QString kPrintToFile = QStringLiteral("Print to file");

// "_" and "#" separate the parts of the stored institution text, so a facility name must
// not contain them: a blank takes their place, and what is stored reads back the same.
QString facilityName(QString field)
{
    // For example, " North_East#1 " becomes "North East 1".
    field.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('#'), QLatin1Char(' '));
    return field.trimmed();
}

void appendSorted(QComboBox* combo, const std::set<QString>& names)
{
    // A std::set is already ordered and holds each name once, so every combo lists unique names in
    // sorted order.
    for (const QString& name : names)
        combo->addItem(name);
}

} // namespace

OptionsDialog::OptionsDialog(QWidget* parent, OptionsValues values, OptionsDialogContext context)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::OptionsDialog>())
    , m_values(std::move(values))
    , m_context(std::move(context))
    , m_prompter(m_context.prompter ? *m_context.prompter : Prompter::standard())
{
    m_ui->setupUi(this);
    m_ui->btnResetColorRange->setIcon(colorizeIcon(QStringLiteral(":/images/reset.png"), m_context.iconColour));

    // Letters, digits and blanks only, so '_' and '#', the separators of the stored institution,
    // cannot be typed into these combos.
    const QRegularExpression facilityPart(QStringLiteral("[A-Za-z0-9 ]+"));
    for (QComboBox* combo : {m_ui->comboDistrict, m_ui->comboSubdistrict, m_ui->comboInstitution}) {
        combo->setValidator(new QRegularExpressionValidator(facilityPart, combo));
        // An editable combo shows its line edit, so the hint has to be on that.
        combo->lineEdit()->setPlaceholderText(combo->placeholderText());
    }
    // Serial numbers take capitals, digits and '_'; operator names take letters, blanks and dots.
    m_ui->lineEditSerialNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Z_0-9]+")), this));
    m_ui->lineEditOperator->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z .]+")), this));

    loadFacilityList();
    showInstitution(m_values.institution);
    m_ui->lineEditDistrict->hide();
    m_ui->lineEditSubdistrict->hide();
    m_ui->lineEditInstitution->hide();

    m_ui->lineEditSerialNumber->setText(m_values.serialNumber);
    m_ui->lineEditOperator->setText(m_values.operatorName);

    // An empty directory is shown as the application data location, and m_values keeps that path.
    if (m_values.loggingDirectory.isEmpty())
        m_values.loggingDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_ui->lblLoggingDirectory->setText(m_values.loggingDirectory);

    showColorRange();
    m_ui->cBoxWallThumpFilter->setChecked(m_values.wallThump);
    m_ui->check_cloudConnectEnabled->setChecked(m_values.cloudEnabled);

    // Any Palette value other than 1 or 2 checks the first button, and its toggled slot then
    // stores 0; for example, 5 becomes 0.
    if (m_values.palette == 1)
        m_ui->rbtnWhatsApp->setChecked(true);
    else if (m_values.palette == 2)
        m_ui->rbtnDark->setChecked(true);
    else
        m_ui->rbtnFacebook->setChecked(true);

    listPrinters();
    m_ui->lblPrintDirectory->setText(m_values.printDirectory);

    // The palette group and the colour map chooser are hidden, but their values stay in m_values
    // as given.
    m_ui->gBoxPalette->hide();
    m_ui->comboColormap->hide();
    m_ui->lbl_colormap->hide();
    m_ui->tabWidget->setCurrentIndex(0);
    adjustSize();
    // Modal before it is shown: a dialog shown modeless and then exec()'d is not blocked
    // against the main window on every platform.
    setModal(true);
    show();
}

OptionsDialog::~OptionsDialog() = default;

QString OptionsDialog::defaultFacilityListPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/facilityList.csv");
}

void OptionsDialog::loadFacilityList()
{
    // An empty path in the context means the file next to the executable.
    const QString path = m_context.facilityListPath.isEmpty() ? defaultFacilityListPath() : m_context.facilityListPath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // On failure the combos stay empty and the dialog still opens.
        m_prompter.warning(this, QStringLiteral("Error"), QStringLiteral("Could not open file: ") + path);
        return;
    }
    QTextStream in(&file);
    in.readLine(); // the header
    std::set<QString> sites;
    std::set<QString> subdistricts;
    std::set<QString> districts;
    // Lines are site, subdistrict, district, province or site, district, province.
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(','));
        // Fewer than three fields cannot give a site and a district, so such a line, an empty one
        // included, is skipped.
        if (fields.size() < 3)
            continue;
        sites.insert(facilityName(fields[0]));
        // For example, "A,B,C,D" adds site A, subdistrict B and district C, while "A,B,C" adds
        // site A and district B. The province field is never read.
        if (fields.size() >= 4) {
            subdistricts.insert(facilityName(fields[1]));
            districts.insert(facilityName(fields[2]));
        } else {
            districts.insert(facilityName(fields[1]));
        }
    }
    appendSorted(m_ui->comboInstitution, sites);
    appendSorted(m_ui->comboSubdistrict, subdistricts);
    appendSorted(m_ui->comboDistrict, districts);
}

void OptionsDialog::showInstitution(const QString& institution)
{
    // Stored as province_district#subdistrict_site. Surplus separators can only come from
    // names stored before they were refused; they show as blanks, as in the facility list.
    const QStringList parts = institution.split(QLatin1Char('_'));
    QString district;
    QString subdistrict;
    QString site;
    // For example, "P_D#S_Site" gives province P, district D, subdistrict S and site Site, while
    // "P_D_Site_2" gives site "Site 2".
    if (parts.size() >= 3) {
        m_ui->comboProvince->setCurrentText(parts[0]);
        const QStringList districtParts = parts[1].split(QLatin1Char('#'));
        if (districtParts.size() >= 2) {
            district = districtParts[0];
            // For example, "D#S#T" gives subdistrict "S T".
            subdistrict = districtParts.mid(1).join(QLatin1Char(' '));
        } else {
            district = parts[1];
        }
        site = parts.mid(2).join(QLatin1Char(' '));
    } else {
        // With fewer than three parts there is no province or district: "A_B" shows as site "A B",
        // and an empty text as an empty site.
        m_ui->comboProvince->setCurrentText(QString());
        site = parts.join(QLatin1Char(' '));
    }
    m_ui->comboDistrict->setCurrentText(district);
    m_ui->comboSubdistrict->setCurrentText(subdistrict);
    m_ui->comboInstitution->setCurrentText(site);
}

void OptionsDialog::showColorRange()
{
    // Zero, negative and NaN ranges become 5, the reset value.
    if (!(m_values.colorRange > 0)) // NaN included
        m_values.colorRange = 5;
    // The slider holds whole numbers from 1 to 200; moving it sets the copy through its
    // slot, so a value it cannot show (0.5, 300) becomes the slider's value.
    const double position = std::min(std::trunc(m_values.colorRange), 200.0);
    m_ui->sliderColorRange->setValue(int(position));
    m_ui->lblColorRangeValue->setText(QString::number(m_values.colorRange, 'g', 6));
}

void OptionsDialog::listPrinters()
{
    // Taken first because adding the first item selects it, and the auto-connected slot then
    // overwrites m_values.printer with an empty text.
    const QString remembered = m_values.printer;
    m_ui->cBoxPrinter->addItem(kPrintToFile);
    m_ui->cBoxPrinter->addItems(Printers::availablePrinterNames());
    m_ui->cBoxPrinter->setCurrentIndex(0);
    // The match is exact and case-sensitive; a printer no longer present leaves "Print to file"
    // selected and the printer empty.
    const int row = m_ui->cBoxPrinter->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0)
        m_ui->cBoxPrinter->setCurrentIndex(row);
}

void OptionsDialog::setSoundDevices(std::vector<std::pair<int, std::string>> devices)
{
    // clear() reports index -1, which the slot ignores.
    m_ui->comboBoxSoundDevices->clear();
    m_currentDevice = -1;
    // Stored before the items are added, because adding the first one selects it and the slot then
    // makes its device current.
    m_soundDevices = std::move(devices);
    for (const auto& device : m_soundDevices)
        m_ui->comboBoxSoundDevices->addItem(QString::fromStdString(device.second));
}

void OptionsDialog::setCurrentSoundDevice(int deviceIndex)
{
    // Rows follow m_soundDevices, so the row of a device index is its position in that list.
    for (size_t row = 0; row < m_soundDevices.size(); ++row) {
        if (m_soundDevices[row].first == deviceIndex) {
            m_ui->comboBoxSoundDevices->setCurrentIndex(int(row));
            m_currentDevice = deviceIndex;
            return;
        }
    }
    // An index not in the list selects the first row and leaves m_currentDevice as the slot last
    // set it.
    m_ui->comboBoxSoundDevices->setCurrentIndex(0);
}

void OptionsDialog::on_comboBoxSoundDevices_currentIndexChanged(int index)
{
    if (index >= 0 && size_t(index) < m_soundDevices.size())
        m_currentDevice = m_soundDevices[size_t(index)].first;
}

void OptionsDialog::on_btnTestSound_clicked()
{
    // -1 means no device has been chosen; a context without a playTestSound callable plays
    // nothing.
    if (m_currentDevice != -1 && m_context.playTestSound)
        m_context.playTestSound(m_currentDevice);
}

void OptionsDialog::on_btnSelectLoggingDir_clicked()
{
    const QString chosen =
        m_prompter.directory(this, QStringLiteral("Select Logging Directory"), m_values.loggingDirectory);
    // Empty means nothing was chosen: the directory and label stay as they were and no signal is
    // sent.
    if (chosen.isEmpty())
        return;
    m_values.loggingDirectory = chosen;
    m_ui->lblLoggingDirectory->setText(chosen);
    emit loggingDirChanged();
}

void OptionsDialog::on_lineEditSerialNumber_textEdited(const QString& text)
{
    m_values.serialNumber = text;
}

void OptionsDialog::on_lineEditOperator_textEdited(const QString& text)
{
    m_values.operatorName = text;
}

void OptionsDialog::on_sliderColorRange_valueChanged(int value)
{
    m_ui->lblColorRangeValue->setText(QString::number(value));
    // Moving the slider stores a whole number, dropping any fraction the stored range had.
    m_values.colorRange = value;
}

void OptionsDialog::on_cBoxWallThumpFilter_toggled(bool checked)
{
    m_values.wallThump = checked;
}

void OptionsDialog::on_btnResetColorRange_clicked()
{
    m_ui->lblColorRangeValue->setText(QStringLiteral("5"));
    // When the position changes, setValue also runs the slider's slot, which sets the same 5.
    m_ui->sliderColorRange->setValue(5);
    m_values.colorRange = 5;
}

void OptionsDialog::on_rbtnFacebook_toggled(bool checked)
{
    // Unchecking a radio button also emits toggled, so only the newly checked button writes the
    // palette.
    if (checked)
        m_values.palette = 0;
}

void OptionsDialog::on_rbtnWhatsApp_toggled(bool checked)
{
    if (checked)
        m_values.palette = 1;
}

void OptionsDialog::on_rbtnDark_toggled(bool checked)
{
    if (checked)
        m_values.palette = 2;
}

void OptionsDialog::on_cBoxPrinter_currentIndexChanged(const QString& printerName)
{
    // "Print to file" is stored as an empty name, which listPrinters never finds, so on reopening
    // the first row stays selected.
    m_values.printer = printerName == kPrintToFile ? QString() : printerName;
}

void OptionsDialog::on_btnPrintDirectory_clicked()
{
    const QString chosen = m_prompter.directory(this, QStringLiteral("Select Print Directory"), m_values.printDirectory);
    if (chosen.isEmpty())
        return;
    m_values.printDirectory = chosen;
    m_ui->lblPrintDirectory->setText(chosen);
}

void OptionsDialog::on_comboColormap_currentIndexChanged(const QString& colormap)
{
    m_values.colormap = colormap;
}

QString OptionsDialog::getCombinedInstitution()
{
    // For example, P, D, an empty subdistrict and Site give "P_D#_Site", which showInstitution
    // reads back with an empty subdistrict.
    return m_ui->comboProvince->currentText().trimmed() + QLatin1Char('_')
        + m_ui->comboDistrict->currentText().trimmed() + QLatin1Char('#')
        + m_ui->comboSubdistrict->currentText().trimmed() + QLatin1Char('_')
        + m_ui->comboInstitution->currentText().trimmed();
}

void OptionsDialog::on_check_cloudConnectEnabled_released()
{
    // Turning cloud access on needs no password.
    if (m_ui->check_cloudConnectEnabled->isChecked()) {
        m_values.cloudEnabled = true;
        return;
    }
    const std::optional<QString> typed = m_prompter.password(
        nullptr, QStringLiteral("Change cloud connectivity setting"), QStringLiteral("Enter Password:"));
    if (typed && m_context.accessPassword.matches(*typed)) {
        m_values.cloudEnabled = false;
        return;
    }
    // When the prompt gives no text, the box is checked again without the denial message.
    if (typed)
        m_prompter.information(nullptr, QStringLiteral("Denied"), QStringLiteral("Incorrect password."));
    m_values.cloudEnabled = true;
    // Setting the check from code does not emit released, so this slot does not run again.
    m_ui->check_cloudConnectEnabled->setChecked(true);
}

void OptionsDialog::accept()
{
    // A part of blanks only is as missing as an empty one: it would be stored trimmed.
    const bool complete = !m_ui->comboDistrict->currentText().trimmed().isEmpty()
        && !m_ui->comboInstitution->currentText().trimmed().isEmpty()
        && !m_ui->comboProvince->currentText().trimmed().isEmpty()
        && !m_ui->lineEditOperator->text().trimmed().isEmpty();
    if (!complete) {
        m_prompter.warning(this, QStringLiteral("Missing information!"),
                           QStringLiteral("Please fill in all the information."));
        return;
    }
    const QString combined = getCombinedInstitution();
    // The comparison ignores case, so a change of letter case only is neither confirmed nor
    // stored.
    if (combined.compare(m_values.institution, Qt::CaseInsensitive) != 0) {
        const bool confirmed = m_prompter.confirm(
            this, QStringLiteral("Institution Verification Required"),
            QStringLiteral("You have selected new institution details.\nPlease confirm that the selected details "
                           "accurately match the actual site.\n\nAre these details correct?"));
        // Declining keeps the dialog open, with the old institution still in m_values.
        if (!confirmed)
            return;
        m_values.institution = combined;
    }
    QDialog::accept();
}
