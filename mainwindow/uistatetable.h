#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

/// The main window's UI states, in the order the machine adds them; Startup is the first.
enum class UiState : int { Startup, Recording, PostRecording, Playing, Results };

/// The signals that move the machine: three of the audio manager, four of the window.
enum class UiSignal : int {
    StartedRecording,           ///< manager
    StartedPlaying,             ///< manager
    StoppedPlayingAndRecording, ///< manager
    FileProcessed,              ///< window
    FileClosed,                 ///< window
    ProbeDisconnected,          ///< window
    SaveUndone,                 ///< window: a failed save handed the recording back
};

/// A value one state gives a form object's property on entry. For the property "icon" the
/// value is the resource of the image, recoloured in the style's icon colour when applied.
struct UiAssignment
{
    UiState state;
    QString object;
    QByteArray property;
    QVariant value;
};

/// A key a state gives a button, with the tool tip "<text> (<key>)".
struct UiShortcut
{
    UiState state;
    QString object;
    QString key;
    QString text;
};

/// A tool tip a state sets after its shortcuts; "%1" is filled with `key` in portable text.
/// The key itself is not assigned (F8 belongs to the print action alone).
struct UiToolTip
{
    UiState state;
    QString object;
    QString text;
    QString key;
};

struct UiTransition
{
    UiState from;
    UiSignal signal;
    UiState to;
};

/// A window slot (its signature) connected to a state's entered() or exited().
struct UiStateHook
{
    UiState state;
    bool onEntry;
    QByteArray slot;
};

/// The UI state machine as data: no widgets, so a table test reads it without a window.
namespace UiStateTable {

/// "Startup", "Recording", "PostRecording", "Playing", "Results".
QString name(UiState state);
/// Every property assignment, state by state in the order they are made (each state's
/// lblCurrentState text first).
const std::vector<UiAssignment>& assignments();
const std::vector<UiShortcut>& shortcuts();
const std::vector<UiToolTip>& toolTips();
const std::vector<UiTransition>& transitions();
const std::vector<UiStateHook>& hooks();
/// The state that `signal` leads to from `state`; `state` itself when no transition takes it.
UiState next(UiState state, UiSignal signal);
/// The value `state` assigns to the object's property, or an invalid QVariant when it assigns none.
QVariant assigned(UiState state, const QString& object, const QByteArray& property);

} // namespace UiStateTable
