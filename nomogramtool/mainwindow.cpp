/*
 * Keeps a gestational age, an exam date, an EDD and an optional RI in step, and plots them. Each
 * slot updates its member. refreshGestationalAge writes ga back to the weeks and days boxes,
 * calculateEdd rewrites the EDD box, and setRiPoint classifies the RI and moves the plot's point.
 * Every box is written with its signals blocked, so the slots never trigger one another.
 */
#include "nomogramtool/mainwindow.h"

#include "ui_mainwindow.h"

#include "signal/clock.h"
#include "signal/gestationalage.h"
#include "nomogramtool/halverdinnomogramplot.h"
#include "signal/ricurves.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include <cmath>

MainWindow::MainWindow(QWidget* parent, Prompter& prompter)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , examDate(currentDate())
    , edd(examDate.addDays(28))
    , prompter(prompter)
{
    ui->setupUi(this);
    // The plot starts in FixedThresholdMode and is switched to GestationalAgeMode below, before
    // the first point is set.
    plot = new HalverdinNomogramPlot(QString(), ui->frameNomogramPlot, NomogramPlot::FixedThresholdMode,
                                     {QColor(193, 255, 193), QColor(253, 241, 157), QColor(255, 174, 215)});
    plot->setGridEnabled(true);
    plot->setRange(kMinWeeks, kMaxWeeks);
    auto* layout = new QHBoxLayout(ui->frameNomogramPlot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot);

    {
        // Signals are blocked so no slot runs while the window is still being built.
        const QSignalBlocker blockWeeks(ui->spin_GA);
        const QSignalBlocker blockDays(ui->spin_GA_days);
        const QSignalBlocker blockExam(ui->date_exam);
        const QSignalBlocker blockEdd(ui->date_EDD);
        const QSignalBlocker blockRi(ui->spin_RI);
        ui->spin_GA->setValue(36);
        ui->spin_GA_days->setValue(0);
        ui->date_exam->setDate(examDate);
        ui->date_EDD->setDate(edd);
        ui->spin_RI->setValue(0);
    }
    plot->setMode(NomogramPlot::GestationalAgeMode);
    setRiPoint(ga, ri);
    plot->updateGeometry();
    // This is set after setRiPoint so that the prompt replaces the bound text that the first
    // evaluation (RI 0) wrote.
    ui->label_RI_bounds->setText(tr("Please enter GA or EDD:"));
}

MainWindow::~MainWindow() = default;

void MainWindow::on_spin_GA_valueChanged(int weeks)
{
    // Decimal weeks come from both boxes: 30 weeks and 3 days give 30 + 3/7 ≈ 30.43.
    ga = ui->spin_GA_days->value() / 7.0 + weeks;
    refreshGestationalAge();
    calculateEdd();
    setRiPoint(ga, ri);
}

void MainWindow::on_spin_GA_days_valueChanged(int)
{
    ga = ui->spin_GA_days->value() / 7.0 + static_cast<int>(ga);
    refreshGestationalAge();
    calculateEdd();
    setRiPoint(ga, ri);
}

void MainWindow::on_date_EDD_dateChanged(QDate date)
{
    edd = date;
    ga = toDecimalWeeks(gestationalAge(examDate, edd));
    // A clamped age would leave the typed date disagreeing with the weeks shown.
    if (refreshGestationalAge())
        calculateEdd();
}

void MainWindow::on_date_exam_dateChanged(QDate date)
{
    examDate = date;
    // The EDD follows the new exam date, computed from the unchanged ga.
    calculateEdd();
    refreshGestationalAge();
}

void MainWindow::on_spin_RI_valueChanged(double value)
{
    ri = value;
    setRiPoint(ga, ri);
}

void MainWindow::calculateEdd()
{
    // Counts back from 40 weeks. For ga 36 with 0 days, (40 − 36) × 7 − 0 = 28 days after the
    // exam, which is the constructor's starting EDD. For ga 36 + 4/7, it gives 28 − 4 = 24 days.
    const double weeks = std::floor(ga);
    const qint64 days = std::lround((ga - weeks) * 7);
    edd = examDate.addDays(static_cast<qint64>(40 - weeks) * 7 - days);
    const QSignalBlocker block(ui->date_EDD);
    ui->date_EDD->setDate(edd);
}

bool MainWindow::checkGestationalAge()
{
    if (ga >= kMinWeeks && ga <= kMaxWeeks)
        return false;
    prompter.warning(this, tr("Invalid Gestational Age"),
                     tr("Only gestational ages between %1 and %2 weeks are allowed.")
                         .arg(kMinWeeks)
                         .arg(kMaxWeeks));
    // Clamps to the nearer bound with zero days: 17.5 becomes 18+0 and 43 becomes 42+0.
    ga = ga < kMinWeeks ? kMinWeeks : kMaxWeeks;
    ui->spin_GA_days->setValue(0);
    return true;
}

bool MainWindow::refreshGestationalAge()
{
    const QSignalBlocker blockWeeks(ui->spin_GA);
    const QSignalBlocker blockDays(ui->spin_GA_days);
    const bool clamped = checkGestationalAge();
    const double weeks = std::floor(ga);
    // Days are the rounded fraction: ga 36.5714 gives 36 weeks and lround(0.5714 × 7) = 4 days.
    ui->spin_GA_days->setValue(static_cast<int>(std::lround((ga - weeks) * 7)));
    ui->spin_GA->setValue(static_cast<int>(weeks));
    setRiPoint(ga, ri);
    return clamped;
}

MainWindow::RiZone MainWindow::evaluateRi(float riValue, float gaWeeks)
{
    // The bound is recomputed on every evaluation and kept for riBound() and for plotting when no
    // RI is given.
    bound = polyval(ga, kRiPercentile75);
    RiZone zone = None;
    QString text;
    // An RI of zero or less with a positive age only states the bound. If the age is not positive
    // either, the zone stays None and the label is emptied.
    if (riValue <= 0 && gaWeeks > 0) {
        zone = BoundOnly;
        text = tr("The RI value should be below %1").arg(bound, 0, 'g', 2);
    } else if (riValue > 0) {
        // RiAtLeastOne and UnknownGa are reported as high risk, the same as an RI at or above the
        // 95th percentile.
        switch (classifyRi(riValue, gaWeeks)) {
        case RiskClass::RiAtLeastOne:
        case RiskClass::UnknownGa:
        case RiskClass::AtOrAbove95th:
            zone = HighRisk;
            text = tr("The RI value of %1 is abnormal, in the high-risk zone").arg(riValue, 0, 'g', 2);
            break;
        case RiskClass::Between75thAnd95th:
            zone = MediumRisk;
            text = tr("The RI value of %1 is in the medium-risk zone").arg(riValue, 0, 'g', 2);
            break;
        case RiskClass::Normal:
            zone = LowRisk;
            text = tr("The RI value of %1 is normal, in the low-risk zone").arg(riValue, 0, 'g', 2);
            break;
        }
    }
    ui->label_RI_bounds->setText(text);
    return zone;
}

void MainWindow::setRiPoint(double gaWeeks, double riValue)
{
    const RiZone zone = evaluateRi(static_cast<float>(riValue), static_cast<float>(gaWeeks));
    plot->setMode(NomogramPlot::GestationalAgeMode);
    // With no RI, the point is drawn at the bound rather than at RI 0.
    plot->setPoint(QPointF(gaWeeks, zone == BoundOnly ? bound : riValue));
    plot->replot();
}
