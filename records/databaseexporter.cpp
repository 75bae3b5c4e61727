/*
 * Lets the user pick a period, subset and facility and hands them to RegisterWriter, which writes
 * the register workbook. The helper methods only pass through to the register's shared rules. The
 * dialog keeps the last written path in registerPath. For silent writes it also keeps a temporary
 * folder that lives as long as the exporter.
 */
#include "records/databaseexporter.h"
#include "ui_databaseexporter.h"

#include "database/dopplerdatabase.h"
#include "records/registercolumns.h"
#include "records/registerwriter.h"
#include "signal/clock.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtDebug>

DatabaseExporter::DatabaseExporter(QWidget* parent, DopplerDatabase* db, QString province,
                                   QString district, QString site, Prompter& prompter)
    : QDialog(parent)
    , ui(new Ui::DatabaseExporter)
    , db(db)
    , prompter(prompter)
{
    ui->setupUi(this);
    // The period defaults to the six months up to today.
    ui->dateEdit_to->setDate(currentDate());
    ui->dateEdit_from->setDate(currentDate().addMonths(-6));
    // A province not in the list (findText returns -1) leaves the combo box at the item the form
    // starts with.
    const int provinceIndex = ui->combo_province->findText(province, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (provinceIndex >= 0)
        ui->combo_province->setCurrentIndex(provinceIndex);
    ui->edit_district->setText(district);
    ui->edit_site->setText(site);

    // Only logs; a null or closed database does not stop construction.
    if (!db)
        qDebug() << "NULL Database!";
    else if (db->database().isOpen())
        qDebug() << "Database is open.";
}

DatabaseExporter::~DatabaseExporter()
{
    delete ui;
}

void DatabaseExporter::on_btn_generate_clicked()
{
    writeRegister(ui->dateEdit_from->date(), ui->dateEdit_to->date(), ui->combo_province->currentText(),
                  ui->edit_district->text(), ui->edit_site->text(), subset, false, false);
}

// Matches by substring. Text containing none of the three phrases leaves the previous subset in
// place, which starts as 0.
void DatabaseExporter::on_combo_set_activated(const QString& text)
{
    if (text.contains(QLatin1String("All patients")))
        subset = AllPatients;
    else if (text.contains(QLatin1String("High RI")))
        subset = HighRiOnly;
    else if (text.contains(QLatin1String("Normal")))
        subset = NormalOnly;
}

// These five keep no state of their own and return whatever the registercolumns functions give.
int DatabaseExporter::riskClass(double ri, double g) const
{
    return registerRiskClass(ri, g);
}

QString DatabaseExporter::subsetName() const
{
    return registerSubsetName(subset);
}

QString DatabaseExporter::formatAge(QDate dateOfBirth) const
{
    return registerAge(dateOfBirth);
}

double DatabaseExporter::gestationalAge(QDate examDate, QDate edd) const
{
    return registerGestationalAge(examDate, edd);
}

QString DatabaseExporter::formatGestationalAge(double weeksDays) const
{
    return registerGestationalAgeText(weeksDays);
}

QString DatabaseExporter::registerFolder(bool silent)
{
    if (silent) {
        // The temporary folder is made on the first silent write and reused afterwards, so every
        // silent register goes to the same folder. When the folder could not be created, an empty
        // folder path is handed to the writer.
        if (!silentFolder)
            silentFolder = std::make_unique<QTemporaryDir>();
        return silentFolder->isValid() ? silentFolder->path() + QLatin1Char('/') : QString();
    }
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
        + QStringLiteral("/Pelorian Registers/");
}

QString DatabaseExporter::writeRegister(QDate from, QDate to, QString province, QString district,
                                        QString site, int subset, bool silent, bool anonymise)
{
    RegisterWriter writer(db);
    // Nothing may later upload or delete a file that this call did not write.
    registerPath = writer.write({from, to, province, district, site, subset, anonymise},
                                registerFolder(silent));
    if (silent)
        return registerPath;
    // Success opens the workbook with the desktop's default program and closes the dialog with
    // Accepted. readFailed separates a failed database read, whose reason is shown, from a failed
    // save.
    if (!registerPath.isEmpty()) {
        qDebug() << "Done writing to excel file.";
        QDesktopServices::openUrl(QUrl::fromLocalFile(registerPath));
        accept();
    } else if (writer.readFailed()) {
        prompter.warning(nullptr, QStringLiteral("Error"),
                         QStringLiteral("The register was not written.\n") + writer.errorString());
    } else {
        prompter.warning(
            nullptr, QStringLiteral("Error"),
            QStringLiteral("Writing to excel file unsuccessful!\n Close file and try again."));
    }
    return registerPath;
}
