/*
 * Behind Prompter::standard() stands a prompter that opens one of Qt's modal dialogs for each call
 * and blocks until that dialog closes. It then turns the result into the bool, index, optional or
 * path that the interface promises. Only withdraw opens nothing: it closes message boxes that are
 * already open.
 */
#include "app/prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

class StandardPrompter : public Prompter
{
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
    }

    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    }

    void critical(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    }

    bool confirm(QWidget* parent, const QString& title, const QString& text) override
    {
        // NoButton as the default means Enter picks no answer; only a click on Yes returns true,
        // and closing the box does not.
        return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::NoButton)
            == QMessageBox::Yes;
    }

    bool question(QWidget* parent, const QString& title, const QString& text,
                  Default enter) override
    {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     enter == Default::Yes ? QMessageBox::Yes : QMessageBox::No)
            == QMessageBox::Yes;
    }

    void notice(QWidget* parent, const QString& text, int milliseconds) override
    {
        // A null title, so the box has an empty caption.
        QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, parent);
        // The box is the timer's context: a box the user closed first cancels the timer.
        QTimer::singleShot(milliseconds, &box, &QMessageBox::accept);
        box.exec();
    }

    int choose(QWidget* parent, Icon icon, const QString& title, const QString& text,
               const QStringList& buttons, bool richText, int defaultButton) override
    {
        // Listed in the order of the Icon enumerators and indexed by their value, so a new
        // enumerator needs an entry at the same position.
        static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                                  QMessageBox::Warning, QMessageBox::Critical,
                                                  QMessageBox::Question};
        QMessageBox box(icons[static_cast<int>(icon)], title, text, QMessageBox::NoButton, parent);
        box.setTextFormat(richText ? Qt::RichText : Qt::PlainText);
        QList<QAbstractButton*> added;
        for (const QString& label : buttons)
            added << box.addButton(label, QMessageBox::AcceptRole);
        if (!added.isEmpty())
            box.setEscapeButton(added.last());
        // An index out of range, -1 included, sets no default, and the style picks one.
        if (defaultButton >= 0 && defaultButton < added.size())
            box.setDefaultButton(qobject_cast<QPushButton*>(added.at(defaultButton)));
        box.exec();
        // indexOf gives -1 when no button was clicked or when the clicked one is not among those
        // added here.
        return added.indexOf(box.clickedButton());
    }

    void withdraw(QWidget* parent, const QString& textStart) override
    {
        QList<QMessageBox*> boxes;
        if (parent) {
            // Only direct children are searched, so a box whose parent is a child widget of
            // `parent` stays open.
            boxes = parent->findChildren<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly);
        } else {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                // Without a parent, only top-level message boxes that have no parent widget are
                // candidates.
                if (auto* box = qobject_cast<QMessageBox*>(window); box && !box->parentWidget())
                    boxes << box;
            }
        }
        for (QMessageBox* box : boxes) {
            // reject() makes the box's exec() return as if the user had dismissed it; the match is
            // on the text's prefix only.
            if (box->isVisible() && box->text().startsWith(textStart))
                box->reject();
        }
    }

    std::optional<QString> password(QWidget* parent, const QString& title,
                                    const QString& label) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Password,
                                                   QString(), &ok);
        // Cancel gives nothing, while OK with an empty field gives an empty string, so the two
        // stay distinct.
        if (!ok)
            return std::nullopt;
        return text;
    }

    QString directory(QWidget* parent, const QString& title, const QString& start) override
    {
        return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    }

    QString openFile(QWidget* parent, const QString& title, const QString& start,
                     const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }
};

} // namespace

Prompter& Prompter::standard()
{
    // A function-local static, built on the first call and shared by every caller until the
    // program exits.
    static StandardPrompter prompter;
    return prompter;
}
