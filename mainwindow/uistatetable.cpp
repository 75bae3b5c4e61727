/*
 * Holds the main window's UI state machine as constant data: the property values each state sets,
 * its shortcuts and tool tips, the transitions between states and the slots run on entry or exit.
 * Property values are written as rows with one column per state. They are flattened once, state by
 * state, into a list of assignments that leaves out unset columns. Each accessor builds its table
 * on its first call in a function-local static and returns a reference, so every caller shares one
 * copy for the life of the program. next and assigned scan those tables in order, falling back to
 * the unchanged state or an invalid QVariant.
 */
#include "mainwindow/uistatetable.h"

#include <array>

namespace {

// Must equal the number of UiState enumerators. makeAssignments casts 0..kStateCount-1 to UiState,
// and every row's array has this many columns.
constexpr int kStateCount = 5;

/// One object property across the five states; an invalid QVariant leaves it as it is.
struct PropertyRow
{
    const char* object;
    const char* property;
    // Column s is the value for UiState(s), so the columns follow the enum order: Startup,
    // Recording, PostRecording, Playing, Results.
    std::array<QVariant, kStateCount> values;
};

// A default-constructed QVariant is invalid. A column holding it is skipped by makeAssignments, so
// that state leaves the property as it was.
const QVariant none;

// Gives a QString-typed QVariant from UTF-8. text("") is still valid, so lblAddInfo is cleared in
// Results rather than left alone as with none.
QVariant text(const char* value)
{
    return QString::fromUtf8(value);
}

// The row order becomes the order of assignments within each state, which is why lblCurrentState
// comes first.
std::vector<PropertyRow> propertyRows()
{
    // Columns: Startup, Recording, PostRecording, Playing, Results.
    return {
        {"lblCurrentState", "text",
         {text("Startup"), text("Recording"), text("PostRecording"), text("Playing"), text("Results")}},
        {"tabWidgetResultType", "enabled", {false, false, false, false, true}},
        {"tabWidgetResultType", "currentIndex", {none, none, none, 0, none}},
        // PostRecording shows what Recording shows: it is also entered from Results when a
        // failed save hands the recording back.
        {"recordedScrollBar", "visible", {false, true, true, false, false}},
        {"recordedScrollBar", "enabled", {none, false, true, none, none}},
        {"progressBarAudioPlayback", "visible", {false, false, false, true, false}},
        {"spacer", "visible", {true, false, false, false, true}},
        {"btnSave", "enabled", {false, false, true, none, false}},
        {"btnSave", "text", {text("SAVE"), text("SAVE"), text("SAVE"), none, none}},
        {"btnPlay", "enabled", {false, false, true, true, true}},
        {"btnPlay", "icon", {none, none, none, text(":/images/stop.png"), text(":/images/play.png")}},
        {"btnPlay", "text", {none, none, none, text("STOP"), text("PLAY FILE")}},
        {"btnRecord", "enabled", {none, true, none, false, true}},
        {"btnRecord", "icon", {none, text(":/images/stop.png"), text(":/images/record.png"), none, none}},
        {"btnRecord", "text", {none, text("STOP"), text("RECORD"), none, none}},
        {"btnMeasure", "visible", {false, false, true, false, false}},
        {"btnGotoBest", "visible", {false, false, true, false, false}},
        {"btnGotoBest", "enabled", {none, none, true, none, none}},
        {"btnPrint", "enabled", {false, false, false, false, true}},
        {"actionPrint", "enabled", {false, false, false, false, true}},
        {"btnSwapChannels", "enabled", {none, none, none, none, true}},
        {"note_edit", "readOnly", {true, false, false, true, false}},
        {"lblAddInfo", "text",
         {text("Connect probe, select a patient & record"), text("Recording... Stop when signal acquired"),
          text("Select segment & save"), text("Playing..."), text("")}},
    };
}

// The outer loop runs by state and the inner loop by row, so the output is grouped by state in row
// order. For example, the tabWidgetResultType currentIndex row yields only {Playing,
// "tabWidgetResultType", "currentIndex", 0}, because its other four columns are none.
std::vector<UiAssignment> makeAssignments()
{
    const std::vector<PropertyRow> rows = propertyRows();
    std::vector<UiAssignment> out;
    for (int s = 0; s < kStateCount; ++s) {
        for (const PropertyRow& row : rows) {
            // Unset columns add nothing, so a state with no value for a property has no entry at
            // all.
            if (row.values[s].isValid())
                out.push_back({UiState(s), QString::fromLatin1(row.object), QByteArray(row.property), row.values[s]});
        }
    }
    return out;
}

} // namespace

namespace UiStateTable {

QString name(UiState state)
{
    switch (state) {
    case UiState::Startup:
        return QStringLiteral("Startup");
    case UiState::Recording:
        return QStringLiteral("Recording");
    case UiState::PostRecording:
        return QStringLiteral("PostRecording");
    case UiState::Playing:
        return QStringLiteral("Playing");
    case UiState::Results:
        return QStringLiteral("Results");
    }
    // Reached only for a value outside the five enumerators, such as an int cast to UiState.
    return QString();
}

const std::vector<UiAssignment>& assignments()
{
    // Built on the first call; C++ makes this initialisation happen once even with concurrent
    // first calls.
    static const std::vector<UiAssignment> table = makeAssignments();
    return table;
}

const std::vector<UiShortcut>& shortcuts()
{
    // btnPrint gets no key: F8 is the print action's, and a second owner would make both
    // ambiguous so that neither fires.
    static const std::vector<UiShortcut> table = {
        {UiState::Startup, QStringLiteral("btnPlay"), QStringLiteral("F10"), QStringLiteral("Play File")},
        {UiState::Startup, QStringLiteral("btnOpen"), QStringLiteral("F6"), QStringLiteral("Open File")},
        {UiState::Startup, QStringLiteral("btnNomogram"), QStringLiteral("F4"), QStringLiteral("Show/hide Nomogram")},
        {UiState::Startup, QStringLiteral("btnResultManagement"), QStringLiteral("F5"),
         QStringLiteral("Show management recommendation")},
        {UiState::Startup, QStringLiteral("btnRecord"), QStringLiteral("Space"), QStringLiteral("Start/Stop")},
        {UiState::Startup, QStringLiteral("btnSave"), QStringLiteral("F7"), QStringLiteral("Save Section of Recording")},
        {UiState::Startup, QStringLiteral("btnNewPatient"), QStringLiteral("F2"), QStringLiteral("New Patient")},
        {UiState::Startup, QStringLiteral("btnExpert"), QStringLiteral("Ctrl+1"), QStringLiteral("Expert Plot")},
        {UiState::Startup, QStringLiteral("btnSolid"), QStringLiteral("Ctrl+2"), QStringLiteral("Solid Plot")},
        {UiState::Startup, QStringLiteral("btnLine"), QStringLiteral("Ctrl+3"), QStringLiteral("Line Plot")},
        {UiState::Startup, QStringLiteral("btnSwapChannels"), QStringLiteral("F3"), QStringLiteral("Swap Channels")},
        {UiState::Startup, QStringLiteral("btnMute"), QStringLiteral("Ctrl+M"), QStringLiteral("Mute/Unmute Sound")},
        {UiState::Recording, QStringLiteral("btnRecord"), QStringLiteral("Space"), QStringLiteral("Stop Recording")},
        {UiState::PostRecording, QStringLiteral("btnRecord"), QStringLiteral("Space"),
         QStringLiteral("Do another recording")},
        {UiState::Playing, QStringLiteral("btnPlay"), QStringLiteral("F10"), QStringLiteral("Stop Playing")},
        {UiState::Results, QStringLiteral("btnPlay"), QStringLiteral("F10"), QStringLiteral("Play File")},
    };
    return table;
}

const std::vector<UiToolTip>& toolTips()
{
    // Only two entries, both for Startup. The key fills "%1" in the text and is not bound here.
    static const std::vector<UiToolTip> table = {
        {UiState::Startup, QStringLiteral("btnOpen"), QStringLiteral("Open File (%1)"), QStringLiteral("F6")},
        {UiState::Startup, QStringLiteral("btnPrint"), QStringLiteral("Print Results (%1)"), QStringLiteral("F8")},
    };
    return table;
}

const std::vector<UiTransition>& transitions()
{
    // Each (from, signal) pair appears once, so the order of entries does not change what next
    // returns. For example, Results with SaveUndone leads back to PostRecording.
    static const std::vector<UiTransition> table = {
        {UiState::Startup, UiSignal::StartedRecording, UiState::Recording},
        {UiState::Startup, UiSignal::StartedPlaying, UiState::Playing},
        {UiState::Startup, UiSignal::FileProcessed, UiState::Results},
        {UiState::Recording, UiSignal::StoppedPlayingAndRecording, UiState::PostRecording},
        {UiState::Recording, UiSignal::ProbeDisconnected, UiState::PostRecording},
        {UiState::PostRecording, UiSignal::StartedRecording, UiState::Recording},
        {UiState::PostRecording, UiSignal::StoppedPlayingAndRecording, UiState::Results},
        {UiState::Playing, UiSignal::StoppedPlayingAndRecording, UiState::Results},
        {UiState::Results, UiSignal::StartedPlaying, UiState::Playing},
        {UiState::Results, UiSignal::StartedRecording, UiState::Recording},
        {UiState::Results, UiSignal::FileClosed, UiState::Startup},
        {UiState::Results, UiSignal::SaveUndone, UiState::PostRecording},
    };
    return table;
}

const std::vector<UiStateHook>& hooks()
{
    // onEntry true connects the slot to the state's entry, false to its exit. Recording's exit has
    // two slots.
    static const std::vector<UiStateHook> table = {
        {UiState::Recording, true, QByteArrayLiteral("connect_dataProcessed()")},
        {UiState::Recording, false, QByteArrayLiteral("disconnect_dataProcessed()")},
        {UiState::Recording, false, QByteArrayLiteral("showRecordingEnd()")},
        {UiState::Playing, true, QByteArrayLiteral("connect_dataProcessed()")},
        {UiState::Playing, false, QByteArrayLiteral("disconnect_dataProcessed()")},
        {UiState::Results, true, QByteArrayLiteral("connect_on_btnSwapChannels_clicked_result()")},
        {UiState::Results, false, QByteArrayLiteral("disconnect_on_btnSwapChannels_clicked_result()")},
    };
    return table;
}

UiState next(UiState state, UiSignal signal)
{
    // This is a linear scan over the twelve transitions. With no match, for example Playing with
    // FileClosed, the state stays Playing.
    for (const UiTransition& t : transitions()) {
        if (t.from == state && t.signal == signal)
            return t.to;
    }
    return state;
}

QVariant assigned(UiState state, const QString& object, const QByteArray& property)
{
    // The object is compared as a QString and the property as a QByteArray. For example,
    // assigned(Results, "btnSave", "enabled") gives false, while Playing gives an invalid QVariant
    // because that column is none.
    for (const UiAssignment& a : assignments()) {
        if (a.state == state && a.object == object && a.property == property)
            return a.value;
    }
    return QVariant();
}

} // namespace UiStateTable
