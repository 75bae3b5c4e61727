/*
 * Checks UiStateTable as plain data, with no window built. It covers property assignments per
 * state, shortcut keys and tool tips, and the transition table. Each entry is compared against the
 * rows written out here, and size checks assert that nothing extra is listed. The tests cast the
 * indices 0 to 4 to UiState in the order Startup, Recording, PostRecording, Playing, Results.
 */
#include "mainwindow/uistatetable.h"

#include <QtTest>

// Registering the metatypes lets UiState and UiSignal serve as test data columns and be read back
// with QFETCH.
Q_DECLARE_METATYPE(UiState)
Q_DECLARE_METATYPE(UiSignal)

namespace {

using Row = std::array<QVariant, 5>;
// An invalid QVariant marks a state that leaves the property alone, which differs from false or an
// empty text.
const QVariant none;

// Makes every text cell a QString decoded as UTF-8, so it compares with the table's string values.
QVariant text(const char* value)
{
    return QString::fromUtf8(value);
}

} // namespace

// The state machine's table read without a window: every assignment of every state, every
// key and tool tip, every transition and every signal that changes nothing.
class TestUiStateTable : public QObject
{
    Q_OBJECT

private slots:
    void assignments_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariantList>("values"); // Startup .. Results; invalid: not assigned

        // Each row gives five values in state order, and is named "object.property", for example
        // "btnSave.enabled".
        auto row = [](const char* object, const char* property, const Row& values) {
            QTest::addRow("%s.%s", object, property)
                << QString::fromLatin1(object) << QByteArray(property) << QVariantList(values.begin(), values.end());
        };
        row("lblCurrentState", "text",
            {text("Startup"), text("Recording"), text("PostRecording"), text("Playing"), text("Results")});
        row("tabWidgetResultType", "enabled", {false, false, false, false, true});
        row("tabWidgetResultType", "currentIndex", {none, none, none, 0, none});
        row("recordedScrollBar", "visible", {false, true, true, false, false});
        // Only Recording (false) and PostRecording (true) touch this property; every other state
        // keeps whatever it was.
        row("recordedScrollBar", "enabled", {none, false, true, none, none});
        row("progressBarAudioPlayback", "visible", {false, false, false, true, false});
        row("spacer", "visible", {true, false, false, false, true});
        row("btnSave", "enabled", {false, false, true, none, false});
        row("btnSave", "text", {text("SAVE"), text("SAVE"), text("SAVE"), none, none});
        row("btnPlay", "enabled", {false, false, true, true, true});
        row("btnPlay", "icon", {none, none, none, text(":/images/stop.png"), text(":/images/play.png")});
        row("btnPlay", "text", {none, none, none, text("STOP"), text("PLAY FILE")});
        row("btnRecord", "enabled", {none, true, none, false, true});
        row("btnRecord", "icon", {none, text(":/images/stop.png"), text(":/images/record.png"), none, none});
        row("btnRecord", "text", {none, text("STOP"), text("RECORD"), none, none});
        row("btnMeasure", "visible", {false, false, true, false, false});
        row("btnGotoBest", "visible", {false, false, true, false, false});
        row("btnGotoBest", "enabled", {none, none, true, none, none});
        row("btnPrint", "enabled", {false, false, false, false, true});
        row("actionPrint", "enabled", {false, false, false, false, true});
        row("btnSwapChannels", "enabled", {none, none, none, none, true});
        row("note_edit", "readOnly", {true, false, false, true, false});
        // Results assigns an empty string, which is a valid value, unlike none.
        row("lblAddInfo", "text",
            {text("Connect probe, select a patient & record"), text("Recording... Stop when signal acquired"),
             text("Select segment & save"), text("Playing..."), text("")});
    }

    void assignments()
    {
        QFETCH(QString, object);
        QFETCH(QByteArray, property);
        QFETCH(QVariantList, values);
        for (int s = 0; s < 5; ++s) {
            const QVariant got = UiStateTable::assigned(UiState(s), object, property);
            QVERIFY2(got == values[s], qPrintable(UiStateTable::name(UiState(s))));
            // Equality alone may not separate an unassigned property from an assigned empty or
            // default value, so validity is compared on its own.
            QCOMPARE(got.isValid(), values[s].isValid());
        }
    }

    void everyAssignmentIsListedAndOnce()
    {
        // 23 object properties above; together they hold this many assigned values.
        QCOMPARE(int(UiStateTable::assignments().size()), 83);
        // A key joins the state name, object and property; a repeat fails and reports that key.
        QSet<QString> seen;
        for (const UiAssignment& a : UiStateTable::assignments()) {
            const QString key = UiStateTable::name(a.state) + a.object + a.property;
            QVERIFY2(!seen.contains(key), qPrintable(key));
            seen.insert(key);
        }
    }

    void eachStateNamesItselfFirst()
    {
        // Starting from Results makes a first block in any other state count as a change.
        UiState previous = UiState::Results;
        for (const UiAssignment& a : UiStateTable::assignments()) {
            // At every change of state, that state's first assignment must set lblCurrentState's
            // text to the state's own name. A state listed again later must therefore start with
            // the label again.
            if (a.state != previous) {
                QCOMPARE(a.object, QStringLiteral("lblCurrentState"));
                QCOMPARE(a.value.toString(), UiStateTable::name(a.state));
                previous = a.state;
            }
        }
    }

    void shortcutsAndToolTips_data()
    {
        QTest::addColumn<UiState>("state");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("key");     // empty: no key assigned
        QTest::addColumn<QString>("toolTip"); // as the state leaves it

        auto row = [](const char* name, UiState state, const char* object, const char* key, const char* tip) {
            QTest::newRow(name) << state << QString::fromLatin1(object) << QString::fromLatin1(key)
                                << QString::fromLatin1(tip);
        };
        row("startup_play", UiState::Startup, "btnPlay", "F10", "Play File (F10)");
        row("startup_open", UiState::Startup, "btnOpen", "F6", "Open File (F6)");
        row("startup_nomogram", UiState::Startup, "btnNomogram", "F4", "Show/hide Nomogram (F4)");
        row("startup_management", UiState::Startup, "btnResultManagement", "F5",
            "Show management recommendation (F5)");
        row("startup_record", UiState::Startup, "btnRecord", "Space", "Start/Stop (Space)");
        // btnPrint has a tool tip but no key of its own; the empty key column expects no shortcut
        // entry for it.
        row("startup_print_tooltip_only", UiState::Startup, "btnPrint", "", "Print Results (F8)");
        row("startup_save", UiState::Startup, "btnSave", "F7", "Save Section of Recording (F7)");
        row("startup_patient", UiState::Startup, "btnNewPatient", "F2", "New Patient (F2)");
        row("startup_expert", UiState::Startup, "btnExpert", "Ctrl+1", "Expert Plot (Ctrl+1)");
        row("startup_solid", UiState::Startup, "btnSolid", "Ctrl+2", "Solid Plot (Ctrl+2)");
        row("startup_line", UiState::Startup, "btnLine", "Ctrl+3", "Line Plot (Ctrl+3)");
        row("startup_swap", UiState::Startup, "btnSwapChannels", "F3", "Swap Channels (F3)");
        row("startup_mute", UiState::Startup, "btnMute", "Ctrl+M", "Mute/Unmute Sound (Ctrl+M)");
        row("recording_record", UiState::Recording, "btnRecord", "Space", "Stop Recording (Space)");
        row("post_record", UiState::PostRecording, "btnRecord", "Space", "Do another recording (Space)");
        row("playing_play", UiState::Playing, "btnPlay", "F10", "Stop Playing (F10)");
        row("results_play", UiState::Results, "btnPlay", "F10", "Play File (F10)");
    }

    void shortcutsAndToolTips()
    {
        QFETCH(UiState, state);
        QFETCH(QString, object);
        QFETCH(QString, key);
        QFETCH(QString, toolTip);

        QString gotKey;
        QString gotTip;
        // A shortcut forms the tip "text (key)": text "Play File" with key "F10" gives "Play File
        // (F10)".
        for (const UiShortcut& s : UiStateTable::shortcuts()) {
            if (s.state == state && s.object == object) {
                QVERIFY2(gotKey.isEmpty(), "one key per button and state");
                gotKey = s.key;
                gotTip = QStringLiteral("%1 (%2)").arg(s.text, s.key);
            }
        }
        // A tool-tip entry overrides any tip from a shortcut; its text is a template whose
        // argument is filled from its key.
        for (const UiToolTip& t : UiStateTable::toolTips()) {
            if (t.state == state && t.object == object)
                gotTip = t.text.arg(t.key);
        }
        QCOMPARE(gotKey, key);
        QCOMPARE(gotTip, toolTip);
    }

    void noOtherShortcuts()
    {
        // 16 equals the keyed rows above (17 rows, less btnPrint), so no shortcut goes unlisted;
        // the table holds exactly two tool-tip entries.
        QCOMPARE(int(UiStateTable::shortcuts().size()), 16);
        QCOMPARE(int(UiStateTable::toolTips().size()), 2);
    }

    void printKeyBelongsToTheActionAlone()
    {
        // No shortcut entry may use F8; the object name is reported if one does.
        for (const UiShortcut& s : UiStateTable::shortcuts())
            QVERIFY2(s.key != QLatin1String("F8"), qPrintable(s.object));
    }

    void transitions_data()
    {
        QTest::addColumn<UiState>("from");
        QTest::addColumn<UiSignal>("signal");
        QTest::addColumn<UiState>("to");

        const UiState S = UiState::Startup, R = UiState::Recording, P = UiState::PostRecording,
                      Y = UiState::Playing, X = UiState::Results;
        const UiSignal rec = UiSignal::StartedRecording, play = UiSignal::StartedPlaying,
                       stop = UiSignal::StoppedPlayingAndRecording, proc = UiSignal::FileProcessed,
                       close = UiSignal::FileClosed, lost = UiSignal::ProbeDisconnected,
                       undo = UiSignal::SaveUndone;
        // Every state against every signal: 35 rows, 12 of them transitions.
        const UiState expected[5][7] = {
            // rec play stop proc close lost undo
            {R, Y, S, X, S, S, S}, // Startup
            {R, R, P, R, R, P, R}, // Recording
            {R, P, X, P, P, P, P}, // PostRecording
            {Y, Y, X, Y, Y, Y, Y}, // Playing
            {R, Y, X, X, S, X, P}, // Results
        };
        // These two arrays must stay in the column order of expected.
        const UiSignal order[7] = {rec, play, stop, proc, close, lost, undo};
        const char* signalNames[7] = {"startedRecording", "startedPlaying", "stopped",
                                      "fileProcessed",    "fileClosed",     "probeDisconnected",
                                      "saveUndone"};
        for (int s = 0; s < 5; ++s) {
            for (int g = 0; g < 7; ++g) {
                // Row names join state and signal, for example "Startup_fileProcessed".
                QTest::addRow("%s_%s", qPrintable(UiStateTable::name(UiState(s))), signalNames[g])
                    << UiState(s) << order[g] << expected[s][g];
            }
        }
    }

    void transitions()
    {
        QFETCH(UiState, from);
        QFETCH(UiSignal, signal);
        QFETCH(UiState, to);
        // For the 23 pairs without a transition, next must return from unchanged.
        QCOMPARE(UiStateTable::next(from, signal), to);
    }

    // 12 counts the cells of expected that differ from their row's state: 3 from Startup, 2 from
    // Recording, 2 from PostRecording, 1 from Playing and 4 from Results. So transitions() lists
    // only real changes.
    void transitionCount() { QCOMPARE(int(UiStateTable::transitions().size()), 12); }
};

// No application object is created, so the table must be readable without one.
QTEST_APPLESS_MAIN(TestUiStateTable)
#include "tst_uistatetable.moc"
