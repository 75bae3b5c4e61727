#pragma once
// A main window recording from the simulated probe: the probe plugged in and connected, modal
// dialogs answered as they open, the patient dialog filled in as the examiner would, and
// recordings made with the window's own buttons.

#include "app/programstart.h"
#include "probe/pelorianmanager.h"
#include "probe/probe.h"
#include "records/patientdialog.h"
#include "tests/mainwindow/windowfixture.h"
#include "tools/probesim/probesimulator.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <functional>

/// Runs `answer` on the first dialog of type T that runs modally while this lives (once), so
/// that exec() in the code under test returns. A dialog that is not modal is never answered.
template <typename T>
class ModalAnswer : public QObject
{
public:
    explicit ModalAnswer(std::function<void(T*)> answer) : answer(std::move(answer))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer.stop();
                ++answered;
                this->answer(dialog);
            }
        });
        timer.start(20);
    }
    int answered = 0;

private:
    std::function<void(T*)> answer;
    QTimer timer;
};

/// Fills both stages of the patient dialog with a new patient and accepts it.
inline void enterNewPatient(PatientDialog* dialog, const QString& folder, const QDate& edd)
{
    QTest::keyClicks(dialog->findChild<QLineEdit*>("lineEditFolderNumber"), folder);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("lineEditName"), "anna");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("lineEditSurname"), "bell");
    auto* birth = dialog->findChild<QDateEdit*>("dateEditDateOfBirth");
    birth->setDate(QDate(1995, 3, 1));
    emit birth->editingFinished();
    dialog->accept();
    auto* eddEdit = dialog->findChild<QDateEdit*>("dateEditEstimatedDeliveryDate");
    eddEdit->setDate(edd);
    emit eddEdit->editingFinished();
    dialog->findChild<QRadioButton*>("rBtnEus")->click();
    QTest::keyClicks(dialog->findChild<QLineEdit*>("lineEditSymphysisFundal"), "31");
    dialog->accept();
}

class RecordingWindow : public WindowFixture
{
public:
    std::unique_ptr<ProbeSimulator> simulator;

    ~RecordingWindow()
    {
        close();
        if (simulator)
            simulator->unplug();
    }

    /// The simulated USB probe plugged in, the window opened and the probe connected; false
    /// when any of it failed. The window is then in Startup.
    bool start()
    {
        // As the program's start does: the per-batch signals carry doubleMap across threads.
        registerDoubleMapMetaType();
        ProbeSimulator::Options options;
        options.mode = ProbeSimulator::Mode::USB;
        simulator = std::make_unique<ProbeSimulator>(options);
        if (!simulator->plug())
            return false;
        open();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000 && !manager()->probe()->isConnected())
            QTest::qWait(20);
        if (!manager()->probe()->isConnected()) {
            manager()->probe()->changeMode(OperationMode::USB);
            manager()->probe()->initialiseProbeAuto();
        }
        return manager()->probe()->isConnected() && state() == QLatin1String("Startup");
    }

    PelorianManager* manager() const { return window->findChild<PelorianManager*>(); }

    /// Presses a button of the window as the examiner would.
    void press(const char* button) { widget<QAbstractButton>(button)->click(); }

    /// RECORD without a patient: the patient dialog, answered with a new patient; no recording.
    bool choosePatient(const QString& folder)
    {
        ModalAnswer<PatientDialog> answer(
            [&folder](PatientDialog* dialog) { enterNewPatient(dialog, folder, QDate::currentDate().addDays(60)); });
        press("btnRecord");
        return answer.answered == 1 && !manager()->isRecording();
    }

    /// RECORD, `seconds` of the probe's signal, STOP: the window is then in PostRecording.
    bool record(double seconds)
    {
        press("btnRecord");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000 && state() != QLatin1String("Recording"))
            QTest::qWait(10);
        if (state() != QLatin1String("Recording"))
            return false;
        QTest::qWait(int(seconds * 1000));
        press("btnRecord");
        QTest::qWait(50);
        return state() == QLatin1String("PostRecording");
    }

    int recordedBatches() const { return int(manager()->getRecordedEnvelopes(0, 100000)[0].size()); }
};
