/*
 * Drives the nomogram tool's MainWindow through its named child widgets and checks its state, its
 * label text and the plot's point marker. init builds a fresh window for each test, sharing one
 * ScriptedPrompter that records the prompts the window raises. cleanup destroys the window, so
 * each test starts at 36 weeks 0 days with the examination date on kExam. The tests cover RI
 * rating against the 75th and 95th percentile curves, the two-way link between gestational age and
 * expected delivery date, clamping to 18–42 weeks with one prompt, and a single point marker drawn
 * whole on the canvas.
 */
#include "nomogramtool/halverdinnomogramplot.h"
#include "nomogramtool/mainwindow.h"
#include "resources/pelorianresources.h"
#include "signal/ricurves.h"
#include "tests/support/pinneddate.h"
#include "tests/support/scriptedprompter.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

#include <qwt_plot_marker.h>

namespace {

// The window starts with this as its examination date, as startState checks. Every expected
// delivery date below is this date plus a count of days.
const QDate kExam(2026, 3, 1);

} // namespace

class TestHalverdinTool : public QObject
{
    Q_OBJECT

private:
    // Built with the test object, so it is in place before init makes the first window.
    const PinnedDate exam{kExam};
    // Shared by every window made in init and kept across tests, so tests that count prompts clear
    // its calls first.
    ScriptedPrompter prompter;
    // Rebuilt in init and destroyed in cleanup, so no state carries from one test to the next. The
    // raw widget pointers below point into it and are stale after cleanup.
    std::unique_ptr<MainWindow> window;
    QSpinBox* weeks = nullptr;
    QSpinBox* days = nullptr;
    QDateEdit* eddEdit = nullptr;
    QDateEdit* examEdit = nullptr;
    QDoubleSpinBox* riSpin = nullptr;
    QLabel* text = nullptr;

    // Counts every marker item on the plot, not just the point. Tests expect 1, so no update path
    // may add a second marker.
    int markerCount() const { return window->nomogram()->itemList(QwtPlotItem::Rtti_PlotMarker).size(); }

private slots:
    // Runs once before all tests. The ':/images' paths used below for the symbol sizes are
    // resource paths.
    void initTestCase() { initPelorianResources(); }

    void init()
    {
        window = std::make_unique<MainWindow>(nullptr, prompter);
        weeks = window->findChild<QSpinBox*>("spin_GA");
        days = window->findChild<QSpinBox*>("spin_GA_days");
        eddEdit = window->findChild<QDateEdit*>("date_EDD");
        examEdit = window->findChild<QDateEdit*>("date_exam");
        riSpin = window->findChild<QDoubleSpinBox*>("spin_RI");
        text = window->findChild<QLabel*>("label_RI_bounds");
        // The widgets are found by object name, so renaming one in the form makes this fail, and
        // then the test body does not run.
        QVERIFY(weeks && days && eddEdit && examEdit && riSpin && text);
    }

    void cleanup() { window.reset(); }

    void startState()
    {
        QCOMPARE(window->windowTitle(), QString("Halverdin et al Nomogram"));
        QCOMPARE(window->gestationalAgeWeeks(), 36.0);
        QCOMPARE(weeks->value(), 36);
        QCOMPARE(days->value(), 0);
        QCOMPARE(window->examinationDate(), kExam);
        QCOMPARE(examEdit->date(), kExam);
        // 36 weeks is 4 weeks short of the 40 used for term, so the EDD is exam plus 28 days.
        QCOMPARE(window->expectedDelivery(), kExam.addDays(28));
        QCOMPARE(eddEdit->date(), kExam.addDays(28));
        QCOMPARE(text->text(), QString("Please enter GA or EDD:"));
        QCOMPARE(window->nomogram()->mode(), int(NomogramPlot::GestationalAgeMode));
        QCOMPARE(markerCount(), 1);
        // With no RI entered, the point sits on the 75th-percentile curve at 36 weeks, the same
        // height as riBound().
        QCOMPARE(window->nomogram()->pointMarker()->value(), QPointF(36, polyval(36.0, kRiPercentile75)));
        QVERIFY(window->nomogram()->isGridEnabled());
    }

    void evaluateRi_data()
    {
        QTest::addColumn<float>("ri");
        QTest::addColumn<float>("ga");
        QTest::addColumn<int>("zone");
        QTest::addColumn<QString>("message");
        // These use the same polynomial and coefficient tables as the window, so the boundary rows
        // hit the curves exactly. std::nextafter toward 0 gives the largest float just below each
        // one.
        const float p75at30 = polyval(30.0f, kRiPercentile75);
        const float p95at30 = polyval(30.0f, kRiPercentile95);
        // RI 0 means no value was entered. With a GA, the label only gives the bound; with GA 0 as
        // well, the zone is None and the label is empty.
        QTest::newRow("no_ri_bound") << 0.0f << 36.0f << int(MainWindow::BoundOnly)
                                     << "The RI value should be below 0.64";
        QTest::newRow("no_ri_no_ga") << 0.0f << 0.0f << int(MainWindow::None) << "";
        QTest::newRow("low") << 0.5f << 36.0f << int(MainWindow::LowRisk)
                             << "The RI value of 0.5 is normal, in the low-risk zone";
        QTest::newRow("medium_0.7_at_36") << 0.7f << 36.0f << int(MainWindow::MediumRisk)
                                          << "The RI value of 0.7 is in the medium-risk zone";
        QTest::newRow("high_0.75_at_36") << 0.75f << 36.0f << int(MainWindow::HighRisk)
                                         << "The RI value of 0.75 is abnormal, in the high-risk zone";
        QTest::newRow("one_is_high_anywhere") << 1.0f << 20.0f << int(MainWindow::HighRisk)
                                              << "The RI value of 1 is abnormal, in the high-risk zone";
        // A value on the 75th curve is already medium, and one on the 95th is already high, so
        // each curve belongs to the zone above it. The label prints the value rounded, so a
        // boundary row and the row just below it read alike.
        QTest::newRow("on_75th") << p75at30 << 30.0f << int(MainWindow::MediumRisk)
                                 << "The RI value of 0.7 is in the medium-risk zone";
        QTest::newRow("below_75th") << std::nextafter(p75at30, 0.0f) << 30.0f << int(MainWindow::LowRisk)
                                    << "The RI value of 0.7 is normal, in the low-risk zone";
        QTest::newRow("on_95th") << p95at30 << 30.0f << int(MainWindow::HighRisk)
                                 << "The RI value of 0.79 is abnormal, in the high-risk zone";
        QTest::newRow("below_95th") << std::nextafter(p95at30, 0.0f) << 30.0f << int(MainWindow::MediumRisk)
                                    << "The RI value of 0.79 is in the medium-risk zone";
        // With GA 0 the value is still rated: 0.75 is high and 0.65 low, although 0.65 at 36 weeks
        // would lie above the 0.64 bound.
        QTest::newRow("unknown_ga_high") << 0.75f << 0.0f << int(MainWindow::HighRisk)
                                         << "The RI value of 0.75 is abnormal, in the high-risk zone";
        QTest::newRow("unknown_ga_low") << 0.65f << 0.0f << int(MainWindow::LowRisk)
                                        << "The RI value of 0.65 is normal, in the low-risk zone";
    }

    void evaluateRi()
    {
        QFETCH(float, ri);
        QFETCH(float, ga);
        QFETCH(int, zone);
        QFETCH(QString, message);
        // evaluateRi both returns the zone and writes the label, so the text is checked after the
        // call.
        QCOMPARE(int(window->evaluateRi(ri, ga)), zone);
        QCOMPARE(text->text(), message);
        // The bound is the 75th percentile at the window's own gestational age (36 weeks).
        QVERIFY(std::abs(window->riBound() - 0.641) < 0.0005);
    }

    void riPointFollowsEntry()
    {
        // Setting the spin box alone drives the update: riValue, the point's height and the label
        // all follow, and the point's x stays at 36 weeks.
        riSpin->setValue(0.75);
        QCOMPARE(window->riValue(), 0.75);
        QCOMPARE(window->nomogram()->pointMarker()->value(), QPointF(36, 0.75));
        QCOMPARE(text->text(), QString("The RI value of 0.75 is abnormal, in the high-risk zone"));
        // Zero clears the entry. The label falls back to the bound, and the point drops back to
        // the bound's height.
        riSpin->setValue(0);
        QCOMPARE(text->text(), QString("The RI value should be below 0.64"));
        QCOMPARE(window->nomogram()->pointMarker()->value().y(), window->riBound());
    }

    void eddRoundTrip()
    {
        // 3 days on top of 36 weeks moves the EDD 3 days earlier: 28 − 3 = 25 days after the exam.
        days->setValue(3);
        QCOMPARE(window->gestationalAgeWeeks(), 36 + 3 / 7.0);
        QCOMPARE(eddEdit->date(), kExam.addDays(25));
        QCOMPARE(window->expectedDelivery(), kExam.addDays(25));
        weeks->setValue(30);
        // 30 weeks 3 days is 9 weeks 4 days short of 40, which is 10·7 − 3 = 67 days after the
        // exam.
        QCOMPARE(eddEdit->date(), kExam.addDays(10 * 7 - 3));
        // Typing that EDD back gives 36 weeks 3 days again, split across the two spin boxes, and
        // moves the point's x to about 36.43.
        eddEdit->setDate(kExam.addDays(25));
        QCOMPARE(weeks->value(), 36);
        QCOMPARE(days->value(), 3);
        QCOMPARE(window->nomogram()->pointMarker()->value().x(), 36 + 3 / 7.0);
    }

    void examDateMovesEdd()
    {
        // Moving the exam 9 days later keeps the age and shifts the EDD by the same 9 days.
        days->setValue(4);
        const QDate before = eddEdit->date();
        examEdit->setDate(kExam.addDays(9));
        QCOMPARE(window->examinationDate(), kExam.addDays(9));
        QCOMPARE(eddEdit->date(), before.addDays(9));
        QCOMPARE(weeks->value(), 36);
        QCOMPARE(days->value(), 4);
    }

    void clamps_data()
    {
        QTest::addColumn<int>("typedWeeks");
        QTest::addColumn<int>("eddOffset"); // 0: type the weeks instead
        QTest::addColumn<int>("expectedWeeks");
        // Typed ages go to the nearer end of 18–42 weeks: 45 becomes 42, and 17 weeks 5 days
        // becomes 18.
        QTest::newRow("45_weeks") << 45 << 0 << 42;
        QTest::newRow("17_weeks") << 17 << 0 << 18;
        // An EDD 300 days ahead gives 40 − 300/7 ≈ −2.9 weeks, which clamps to 18. One 20 days
        // past the exam gives 40 + 20/7 ≈ 42.9, which clamps to 42.
        QTest::newRow("edd_far_ahead") << 0 << 300 << 18;
        QTest::newRow("edd_past_42_weeks") << 0 << -20 << 42;
    }

    void clamps()
    {
        QFETCH(int, typedWeeks);
        QFETCH(int, eddOffset);
        QFETCH(int, expectedWeeks);
        // Cleared because the prompter outlives each window, so exactly one prompt must come from
        // the out-of-range entry.
        prompter.calls.clear();
        // 5 days are set first, so the checks below can see the clamp reset the days to 0.
        days->setValue(5);
        if (eddOffset == 0)
            weeks->setValue(typedWeeks);
        else
            eddEdit->setDate(kExam.addDays(eddOffset));
        QCOMPARE(prompter.calls.size(), 1);
        // asked() gives each prompt as its title and text joined by '|'.
        QCOMPARE(prompter.asked().first(),
                 QString("Invalid Gestational Age|Only gestational ages between 18 and 42 weeks "
                         "are allowed."));
        QCOMPARE(weeks->value(), expectedWeeks);
        QCOMPARE(days->value(), 0);
        QCOMPARE(window->gestationalAgeWeeks(), double(expectedWeeks));
        // The date shown and the member always agree with the clamped age.
        const QDate expectedEdd = kExam.addDays((40 - expectedWeeks) * 7);
        QCOMPARE(eddEdit->date(), expectedEdd);
        QCOMPARE(window->expectedDelivery(), expectedEdd);
        QCOMPARE(window->nomogram()->pointMarker()->value().x(), double(expectedWeeks));
    }

    // An RI above the axis's 1.0 (the box takes up to 1.5) and the clamped last week still
    // show the whole symbol, at the plot's edge, and it is the high-risk cross where it should be.
    void markerStaysOnThePlot_data()
    {
        QTest::addColumn<int>("typedWeeks");
        QTest::addColumn<double>("ri");
        QTest::addColumn<bool>("highRisk");
        QTest::newRow("ri_1.05") << 30 << 1.05 << true;
        QTest::newRow("ri_1.2") << 30 << 1.2 << true;
        QTest::newRow("ri_1.5_box_top") << 30 << 1.5 << true;
        QTest::newRow("ri_0.1_below_axis") << 30 << 0.1 << false;
        // 45 clamps to 42, which tests the right edge with both symbols; the 18-week row tests the
        // first week.
        QTest::newRow("clamped_42_weeks") << 45 << 0.8 << true;
        QTest::newRow("clamped_42_weeks_low") << 45 << 0.5 << false;
        QTest::newRow("18_weeks") << 18 << 0.5 << false;
        QTest::newRow("inside") << 30 << 0.6 << false;
    }

    void markerStaysOnThePlot()
    {
        QFETCH(int, typedWeeks);
        QFETCH(double, ri);
        QFETCH(bool, highRisk);
        // Shown and waited for, so the canvas has its real size before it is grabbed.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        weeks->setValue(typedWeeks);
        riSpin->setValue(ri);
        // The point keeps the entered RI even above the axis; only the drawing has to stay on the
        // plot.
        QCOMPARE(window->nomogram()->pointMarker()->value().y(), ri);

        const QImage canvas = window->nomogram()->canvas()->grab().toImage();
        // disc is the colour of the symbol this row expects, and other is that of the opposite
        // symbol. Matching within 12 per channel lets anti-aliased pixels count.
        const QColor disc = highRisk ? QColor(214, 48, 49) : QColor(47, 158, 68);
        const QColor other = highRisk ? QColor(47, 158, 68) : QColor(214, 48, 49);
        auto near = [](QRgb pixel, const QColor& colour) {
            return qAbs(qRed(pixel) - colour.red()) < 12 && qAbs(qGreen(pixel) - colour.green()) < 12
                   && qAbs(qBlue(pixel) - colour.blue()) < 12;
        };
        // box grows to the bounding rectangle of every pixel that matches the expected colour, so
        // a cropped symbol gives a smaller box.
        QRect box;
        int wrongKind = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QRgb pixel = canvas.pixel(x, y);
                if (near(pixel, disc))
                    box |= QRect(x, y, 1, 1);
                // Every pixel in the other symbol's colour is counted, so drawing the wrong
                // symbol, or both symbols, fails the wrongKind check.
                wrongKind += near(pixel, other) ? 1 : 0;
            }
        }
        // The expected size is read from the symbol's own image.
        const QSize symbol = QPixmap(highRisk ? ":/images/wrong.png" : ":/images/correct.png").size();
        QVERIFY2(!box.isEmpty(), "no symbol drawn");
        QCOMPARE(wrongKind, 0);
        // The disc fills its image but for the anti-aliased rim: whole means nearly full size.
        QVERIFY2(box.width() >= symbol.width() - 10 && box.height() >= symbol.height() - 10,
                 qPrintable(QString("symbol cut to %1 x %2").arg(box.width()).arg(box.height())));
        QVERIFY(QRect(QPoint(0, 0), canvas.size()).contains(box));
    }

    void onlyOneMarker()
    {
        prompter.calls.clear();
        // A run of mixed edits, including an age of 50 that clamps to 42 and an RI reset to 0. The
        // plot must still hold one marker, placed by the last age edit at 42 weeks.
        weeks->setValue(25);
        days->setValue(6);
        riSpin->setValue(0.9);
        eddEdit->setDate(kExam.addDays(40));
        examEdit->setDate(kExam.addDays(-3));
        weeks->setValue(50);
        riSpin->setValue(0);
        QCOMPARE(markerCount(), 1);
        QCOMPARE(window->nomogram()->pointMarker()->value().x(), 42.0);
    }
};

QTEST_MAIN(TestHalverdinTool)
#include "tst_halverdintool.moc"
