#include "records/databaseexporter.h"
#include "ui_databaseexporter.h"

#include "signal/clock.h"
#include "records/datahistorymodel.h"
#include "database/dopplerdatabase.h"
#include "records/registercolumns.h"
#include "signal/ricurves.h"

#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QtDebug>

#include <cmath>

DatabaseExporter::DatabaseExporter(QWidget* parent, DopplerDatabase* db, QString province, QString district,
                                   QString site)
    : QDialog(parent)
    , ui(new Ui::DatabaseExporter)
    , db(db)
    , historyModel(new DataHistoryModel(db))
    , proxyModel(new QSortFilterProxyModel)
{
    ui->setupUi(this);
    ui->dateEdit_to->setDate(currentDate());
    ui->dateEdit_from->setDate(currentDate().addMonths(-6));
    const int provinceIndex = ui->combo_province->findText(province, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (provinceIndex >= 0)
        ui->combo_province->setCurrentIndex(provinceIndex);
    ui->edit_district->setText(district);
    ui->edit_site->setText(site);

    if (!db)
        qDebug() << "NULL Database!";
    else if (db->database().isOpen())
        qDebug() << "Database is open.";
}

DatabaseExporter::~DatabaseExporter()
{
    delete ui;
    delete proxyModel;
    delete historyModel;
}

void DatabaseExporter::on_btn_generate_clicked()
{
    writeRegister(ui->dateEdit_from->date(), ui->dateEdit_to->date(), ui->combo_province->currentText(),
                  ui->edit_district->text(), ui->edit_site->text(), subset, false, false);
}

void DatabaseExporter::on_combo_set_activated(const QString& text)
{
    if (text.contains(QLatin1String("All patients")))
        subset = AllPatients;
    else if (text.contains(QLatin1String("High RI")))
        subset = HighRiOnly;
    else if (text.contains(QLatin1String("Normal")))
        subset = NormalOnly;
}

int DatabaseExporter::riskClass(double ri, double g) const
{
    // No measurement (RI 0, or not a number) is neither normal nor high.
    if (!isMeasuredRi(ri))
        return kNoMeasurementClass;
    const double weeks = std::floor(g);
    const double decimalWeeks = weeks + (g - weeks) * 10.0 / 7.0;
    return int(classifyRi<double>(ri, decimalWeeks));
}

QString DatabaseExporter::subsetName() const
{
    return registerSubsetName(subset);
}

QString DatabaseExporter::formatAge(QDate dateOfBirth) const
{
    if (!dateOfBirth.isValid())
        return QString();
    const QDate today = currentDate();
    // A birthday of 29 February falls on 1 March in other years.
    const QDate birthday = QDate(today.year(), dateOfBirth.month(), 1).addDays(dateOfBirth.day() - 1);
    int years = today.year() - dateOfBirth.year();
    if (today < birthday)
        --years;
    int months = today.month() - dateOfBirth.month();
    if (today.day() < dateOfBirth.day())
        --months;
    if (months < 0)
        months += 12;
    return QStringLiteral("%1.%2").arg(years).arg(months);
}

double DatabaseExporter::gestationalAge(QDate examDate, QDate edd) const
{
    // A session without an EDD has no gestational age: 0 is the unknown-age value.
    if (!examDate.isValid() || !edd.isValid())
        return 0.0;
    const float weeksToGo = float(examDate.daysTo(edd)) / 7.0f;
    float g = 40.0f - weeksToGo;
    if (g < 0.0f)
        g = 0.0f;
    const float weeks = std::floor(g);
    const float days = std::round((g - weeks) * 7.0f);
    return double(weeks) + double(days) / 10.0;
}

QString DatabaseExporter::formatGestationalAge(double weeksDays) const
{
    const double weeks = std::floor(weeksDays);
    const double days = std::round((weeksDays - weeks) * 10.0);
    return QStringLiteral("%1w %2d").arg(qint64(weeks)).arg(qint64(days));
}
