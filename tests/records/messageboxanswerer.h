#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

/// Answers the modal message boxes that code under test opens, recording each one. Polls the
/// top-level windows from a timer, which keeps firing inside a box's own event loop.
class MessageBoxAnswerer : public QObject
{
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : answer(answer)
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &MessageBoxAnswerer::answerOpenBoxes);
        timer.start();
    }

    /// Runs while a box is open, before it is answered.
    void setWhileOpen(std::function<void()> action) { whileOpen = std::move(action); }
    void setAnswer(QMessageBox::StandardButton button) { answer = button; }

    QList<Box> boxes;

private:
    void answerOpenBoxes()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || answered.contains(box))
                continue;
            answered << box;
            boxes << Box{box->windowTitle(), box->text(), box->icon()};
            if (whileOpen)
                whileOpen();
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->buttons().value(0);
            button->click();
        }
    }

    QMessageBox::StandardButton answer;
    std::function<void()> whileOpen;
    QList<QPointer<QMessageBox>> answered;
    QTimer timer;
};
