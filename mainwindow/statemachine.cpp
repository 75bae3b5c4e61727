// Main window: the UI state machine.
#include "mainwindow/mainwindow.h"

#include "app/styleimagecache.h"
#include "forms/mainwindowform.h"
#include "mainwindow/uistatetable.h"
#include "probe/pelorianmanager.h"

#include <QDebug>
#include <QKeySequence>
#include <QState>
#include <QStateMachine>

#include <array>

namespace {

// The signal of a transition as SIGNAL() would spell it.
const char* signalSignature(UiSignal signal)
{
    // Each enumerator maps to the string SIGNAL() would build, which addTransition parses to find
    // the signal.
    switch (signal) {
    case UiSignal::StartedRecording:
        return SIGNAL(startedRecording());
    case UiSignal::StartedPlaying:
        return SIGNAL(startedPlaying());
    case UiSignal::StoppedPlayingAndRecording:
        return SIGNAL(stoppedPlayingAndRecording());
    case UiSignal::FileProcessed:
        return SIGNAL(fileProcessed());
    case UiSignal::FileClosed:
        return SIGNAL(fileClosed());
    case UiSignal::ProbeDisconnected:
        return SIGNAL(probeDisconnected());
    case UiSignal::SaveUndone:
        return SIGNAL(saveUndone());
    }
    return nullptr;
}

// These three signals come from the manager; every other UiSignal is emitted by the main window
// itself.
bool sentByManager(UiSignal signal)
{
    return signal == UiSignal::StartedRecording || signal == UiSignal::StartedPlaying
           || signal == UiSignal::StoppedPlayingAndRecording;
}

} // namespace

void MainWindow::setupStateMachine()
{
    // One state per UiState, indexed by int(UiState); they have no parent until addState gives
    // them to the machine.
    std::array<QState*, 5> states{};
    for (QState*& state : states)
        state = new QState();
    ui->lblCurrentState->setVisible(false);

    // A missing name is logged and its table entry skipped, so one bad name leaves the rest of the
    // table applied.
    auto formObject = [this](const QString& name) {
        QObject* object = findChild<QObject*>(name);
        if (!object)
            qCritical().noquote() << "The state machine names a missing form object:" << name;
        return object;
    };

    for (const UiAssignment& a : UiStateTable::assignments()) {
        QObject* target = formObject(a.object);
        if (!target)
            continue;
        // Icon values are image names, coloured with the style's icon colour before assignment;
        // other values are assigned as they stand.
        const QVariant value = a.property == "icon"
                                   ? QVariant::fromValue(colorizeIcon(a.value.toString(), appStyle.icon))
                                   : a.value;
        // The state sets this property on the target each time it is entered.
        states[int(a.state)]->assignProperty(target, a.property.constData(), value);
    }
    for (const UiShortcut& s : UiStateTable::shortcuts()) {
        if (QObject* target = formObject(s.object))
            assignShortcut(states[int(s.state)], target, s.key, s.text);
    }
    for (const UiToolTip& t : UiStateTable::toolTips()) {
        if (QObject* target = formObject(t.object)) {
            // The key's portable text fills the tooltip's %1 placeholder.
            const QString key = QKeySequence(t.key).toString(QKeySequence::PortableText);
            states[int(t.state)]->assignProperty(target, "toolTip", t.text.arg(key));
        }
    }
    for (const UiTransition& t : UiStateTable::transitions()) {
        QObject* sender = sentByManager(t.signal) ? static_cast<QObject*>(manager) : this;
        states[int(t.from)]->addTransition(sender, signalSignature(t.signal), states[int(t.to)]);
    }
    for (const UiStateHook& h : UiStateTable::hooks()) {
        // QSLOT_CODE is the prefix SLOT() prepends; adding it by hand lets the slot name come from
        // the table as plain text.
        const QByteArray slot = QByteArray::number(QSLOT_CODE) + h.slot;
        // onEntry selects whether the slot runs when the state is entered or when it is left.
        connect(states[int(h.state)], h.onEntry ? SIGNAL(entered()) : SIGNAL(exited()), this, slot.constData());
    }

    // States are added only after their properties, transitions and hooks are in place; the
    // machine starts in Startup.
    for (QState* state : states)
        stateMachine->addState(state);
    stateMachine->setInitialState(states[int(UiState::Startup)]);
    stateMachine->start();
}

void MainWindow::assignShortcut(QState* state, QObject* target, const QString& key, const QString& text)
{
    // The tooltip shows the key as the table spells it, after the button's text.
    state->assignProperty(target, "shortcut", QKeySequence(key, QKeySequence::NativeText));
    state->assignProperty(target, "toolTip", QStringLiteral("%1 (%2)").arg(text, key));
}

void MainWindow::connect_dataProcessed()
{
    // Auto connection: the manager emits from the audio output thread, so the batches queue.
    connect(manager, SIGNAL(dataProcessed(float, float, const doubleMap&, const doubleMap&)), this,
            SLOT(handle_data_processed(float, float, const doubleMap&, const doubleMap&)), Qt::UniqueConnection);
}

// Uses the same signature as the connect; if no connection exists, this does nothing.
void MainWindow::disconnect_dataProcessed()
{
    disconnect(manager, SIGNAL(dataProcessed(float, float, const doubleMap&, const doubleMap&)), this,
               SLOT(handle_data_processed(float, float, const doubleMap&, const doubleMap&)));
}

void MainWindow::connect_on_btnSwapChannels_clicked_result()
{
    // In the result state a click reaches only the result-state handler: the normal slot is cut
    // first, and UniqueConnection stops repeated entries from connecting it twice.
    disconnect(ui->btnSwapChannels, SIGNAL(clicked()), this, SLOT(on_btnSwapChannels_clicked()));
    connect(ui->btnSwapChannels, SIGNAL(clicked()), this, SLOT(btnSwapChannels_clicked_in_result_state()),
            Qt::UniqueConnection);
}

void MainWindow::disconnect_on_btnSwapChannels_clicked_result()
{
    // Reverses the switch above, so outside the result state a click reaches
    // on_btnSwapChannels_clicked once.
    disconnect(ui->btnSwapChannels, SIGNAL(clicked()), this, SLOT(btnSwapChannels_clicked_in_result_state()));
    connect(ui->btnSwapChannels, SIGNAL(clicked()), this, SLOT(on_btnSwapChannels_clicked()), Qt::UniqueConnection);
}
