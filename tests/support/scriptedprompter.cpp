/*
 * Each prompt appends a Call to `calls`, runs the whileOpen hook on the stored copy, then takes
 * the next scripted reply from its queue. Confirm and question share `answers`, and directory and
 * openFile share `paths`. Password and choose have their own queues, falling back to cancelled and
 * -1. Fill the queues and set the hook before the code under test prompts, since replies are taken
 * strictly in call order.
 */
#include "tests/support/scriptedprompter.h"

void ScriptedPrompter::setWhileOpen(std::function<void(const Call&)> action)
{
    whileOpen = std::move(action);
}

QStringList ScriptedPrompter::asked() const
{
    QStringList result;
    for (const Call& call : calls)
        result << call.title + QLatin1Char('|') + call.text;
    return result;
}

QList<ScriptedPrompter::Kind> ScriptedPrompter::kinds() const
{
    QList<Kind> result;
    for (const Call& call : calls)
        result << call.kind;
    return result;
}

void ScriptedPrompter::record(Kind kind, QWidget* parent, const QString& title, const QString& text,
                              int milliseconds)
{
    // The hook receives calls.last(), the same record a test later reads from `calls`.
    calls << Call{kind, title, text, parent != nullptr, milliseconds};
    if (whileOpen)
        whileOpen(calls.last());
}

void ScriptedPrompter::withdraw(QWidget* parent, const QString& textStart)
{
    // Withdrawals go only to `withdrawn`, with kind Information, no title, and the prefix the
    // caller matched as text.
    withdrawn << Call{Kind::Information, QString(), textStart, parent != nullptr};
}

bool ScriptedPrompter::nextAnswer()
{
    // With the queue empty, the answer is yesOtherwise, so unscripted confirmations answer No
    // unless a test sets it.
    if (answers.empty())
        return yesOtherwise;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

QString ScriptedPrompter::nextPath()
{
    if (paths.empty())
        return pathOtherwise;
    const QString path = paths.front();
    paths.pop_front();
    return path;
}

void ScriptedPrompter::warning(QWidget* parent, const QString& title, const QString& text)
{
    record(Kind::Warning, parent, title, text);
}

void ScriptedPrompter::information(QWidget* parent, const QString& title, const QString& text)
{
    record(Kind::Information, parent, title, text);
}

void ScriptedPrompter::critical(QWidget* parent, const QString& title, const QString& text)
{
    record(Kind::Critical, parent, title, text);
}

bool ScriptedPrompter::confirm(QWidget* parent, const QString& title, const QString& text)
{
    record(Kind::Confirm, parent, title, text);
    return nextAnswer();
}

bool ScriptedPrompter::question(QWidget* parent, const QString& title, const QString& text,
                                Default enter)
{
    // Built here rather than through record, because a question also stores which answer Enter
    // gives.
    calls << Call{Kind::Question, title, text, parent != nullptr, 0, {}, -1, enter};
    if (whileOpen)
        whileOpen(calls.last());
    return nextAnswer();
}

void ScriptedPrompter::notice(QWidget* parent, const QString& text, int milliseconds)
{
    record(Kind::Notice, parent, QString(), text, milliseconds);
}

std::optional<QString> ScriptedPrompter::password(QWidget* parent, const QString& title,
                                                  const QString& label)
{
    record(Kind::Password, parent, title, label);
    // A queued nullopt and an empty queue both count as a cancelled box.
    if (passwords.empty())
        return std::nullopt;
    const std::optional<QString> typed = passwords.front();
    passwords.pop_front();
    return typed;
}

QString ScriptedPrompter::directory(QWidget* parent, const QString& title, const QString& start)
{
    record(Kind::Directory, parent, title, start);
    return nextPath();
}

QString ScriptedPrompter::openFile(QWidget* parent, const QString& title, const QString& start,
                                   const QString&)
{
    record(Kind::OpenFile, parent, title, start);
    return nextPath();
}

int ScriptedPrompter::choose(QWidget* parent, Icon, const QString& title, const QString& text,
                             const QStringList& buttons, bool, int defaultButton)
{
    // The buttons and defaultButton are stored; the icon and rich-text flag are not recorded.
    calls << Call{Kind::Choose, title, text, parent != nullptr, 0, buttons, defaultButton};
    if (whileOpen)
        whileOpen(calls.last());
    // Unscripted choices return -1, as for a box closed without pressing a button.
    if (choices.empty())
        return -1;
    const int choice = choices.front();
    choices.pop_front();
    return choice;
}
