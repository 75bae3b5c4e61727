#pragma once

#include "app/prompter.h"

#include <QDate>
#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

class HalverdinNomogramPlot;

/// The nomogram tool's window: gestational age (weeks and days) or expected date of
/// delivery plus an optional RI in; the risk-zone text and the nomogram point out. The
/// weeks/days boxes and the EDD follow each other with their signals blocked, so no slot
/// re-enters. Reads and writes no files. GUI thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    /// Where an RI lies for a gestational age: 1 low, 2 medium, 3 high risk; 4 no RI given
    /// (only the bound is known); -1 nothing to say.
    enum RiZone { LowRisk = 1, MediumRisk = 2, HighRisk = 3, BoundOnly = 4, None = -1 };

    static constexpr double kMinWeeks = 18;
    static constexpr double kMaxWeeks = 42;

    explicit MainWindow(QWidget* parent = nullptr, Prompter& prompter = Prompter::standard());
    ~MainWindow() override;

    double gestationalAgeWeeks() const { return ga; }
    double riValue() const { return ri; }
    double riBound() const { return bound; }
    QDate expectedDelivery() const { return edd; }
    QDate examinationDate() const { return examDate; }
    HalverdinNomogramPlot* nomogram() const { return plot; }

    RiZone evaluateRi(float ri, float ga);
    void setRiPoint(double ga, double ri);

private slots:
    void on_spin_GA_valueChanged(int weeks);
    void on_spin_GA_days_valueChanged(int days);
    void on_date_EDD_dateChanged(QDate date);
    void on_date_exam_dateChanged(QDate date);
    void on_spin_RI_valueChanged(double value);

private:
    void calculateEdd();
    /// Warns and clamps a gestational age outside 18..42 weeks; true when it clamped.
    bool checkGestationalAge();
    /// Shows ga in the weeks and days boxes and plots it; true when ga had to be clamped.
    bool refreshGestationalAge();

    std::unique_ptr<Ui::MainWindow> ui;
    HalverdinNomogramPlot* plot = nullptr; // a child of frameNomogramPlot
    double ga = 36;    // decimal weeks
    double ri = 0;     // 0: none entered
    double bound = 0;  // 75th percentile at ga, from the last evaluation
    QDate examDate;
    QDate edd;
    Prompter& prompter;
};
