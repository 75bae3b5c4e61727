#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

/// The one way the program asks or tells the user something: message boxes, a timed notice,
/// a password box and file and folder choosers. The standard prompter shows Qt's modal
/// dialogs; tests script the answers. GUI thread only.
class Prompter
{
public:
    virtual ~Prompter() = default;

    /// Qt's message boxes, QInputDialog and QFileDialog.
    static Prompter& standard();

    /// A warning box with an Ok button.
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    /// An information box with an Ok button.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    /// A critical box with an Ok button.
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    /// A warning box with Yes and No and no default button; true only for Yes.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text) = 0;
    /// The button of a question that Enter presses.
    enum class Default { Yes, No };
    /// A question box with Yes and No, `enter` the default button; Escape answers No. True
    /// only for Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text,
                          Default enter = Default::Yes) = 0;
    /// A modal information box with an empty title and an Ok button that closes itself after
    /// `milliseconds` unless the user closed it first.
    virtual void notice(QWidget* parent, const QString& text, int milliseconds) = 0;
    /// The symbol a `choose` box shows.
    enum class Icon { None, Information, Warning, Critical, Question };
    /// A box with one button per text, in that order, the last one also taking Escape; the index
    /// of the button pressed, -1 when the box was closed without one. `richText` only for text
    /// whose values have been escaped. Enter presses the button at `defaultButton`; with -1 the
    /// style picks one (usually the first).
    virtual int choose(QWidget* parent, Icon icon, const QString& title, const QString& text,
                       const QStringList& buttons, bool richText = false,
                       int defaultButton = -1) = 0;
    /// Closes the boxes still open on `parent` (top-level boxes without a parent when null) whose
    /// text begins with `textStart`, as if dismissed: for a message that an event has made untrue
    /// while it was on screen (a failure box once the failure is over).
    virtual void withdraw(QWidget* parent, const QString& textStart) = 0;
    /// A text box with password echo and an empty initial text; nothing when cancelled.
    virtual std::optional<QString> password(QWidget* parent, const QString& title,
                                            const QString& label) = 0;
    /// A chooser of directories only, starting at `start`; empty when cancelled.
    virtual QString directory(QWidget* parent, const QString& title, const QString& start) = 0;
    /// A chooser of one existing file matching `filter`, starting at `start`; empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& start,
                             const QString& filter) = 0;
};
