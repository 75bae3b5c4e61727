#pragma once

#include "app/prompter.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

/// Answers every question from a script and records what was asked, so that a test drives a
/// dialog's questions without any box on screen. GUI thread only.
class ScriptedPrompter : public Prompter
{
public:
    enum class Kind {
        Information,
        Warning,
        Critical,
        Confirm,
        Question,
        Notice,
        Password,
        Directory,
        OpenFile,
        Choose
    };

    struct Call {
        Kind kind = Kind::Information;
        QString title;         ///< empty for a notice
        QString text;          ///< the label of a password box, the start of a chooser
        bool parented = false; ///< asked with a parent widget
        int milliseconds = 0;  ///< how long a notice stays
        QStringList buttons;   ///< the buttons of a choice, in order
        int defaultButton = -1; ///< the button of a choice that Enter presses; -1 none set
        Prompter::Default defaultAnswer = Prompter::Default::Yes; ///< what Enter answers a question
    };

    /// Yes (true) or No for confirm and question, in order; `yesOtherwise` once they run out.
    std::deque<bool> answers;
    bool yesOtherwise = false;
    /// Typed passwords in order (nothing: cancelled); cancelled once they run out.
    std::deque<std::optional<QString>> passwords;
    /// Chosen directories and files in order; `pathOtherwise` once they run out.
    std::deque<QString> paths;
    QString pathOtherwise;

    /// Indexes of the buttons pressed in `choose`, in order; -1 (closed) once they run out.
    std::deque<int> choices;

    QList<Call> calls;
    /// Every withdrawal (text: the beginning it matched), in order; not among `calls`, since a
    /// scripted box is closed once its call returns.
    QList<Call> withdrawn;

    /// Runs inside every call, as though while the box is open.
    void setWhileOpen(std::function<void(const Call&)> action);
    /// "title|text" of every call, in order.
    QStringList asked() const;
    /// The kinds of every call, in order.
    QList<Kind> kinds() const;

    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text,
                  Default enter = Default::Yes) override;
    void notice(QWidget* parent, const QString& text, int milliseconds) override;
    void withdraw(QWidget* parent, const QString& textStart) override;
    std::optional<QString> password(QWidget* parent, const QString& title,
                                    const QString& label) override;
    QString directory(QWidget* parent, const QString& title, const QString& start) override;
    QString openFile(QWidget* parent, const QString& title, const QString& start,
                     const QString& filter) override;
    int choose(QWidget* parent, Icon icon, const QString& title, const QString& text,
               const QStringList& buttons, bool richText = false, int defaultButton = -1) override;

private:
    void record(Kind kind, QWidget* parent, const QString& title, const QString& text,
                int milliseconds = 0);
    bool nextAnswer();
    QString nextPath();

    std::function<void(const Call&)> whileOpen;
};
