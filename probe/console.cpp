/*
 * Shows the probe's replies in a green, read-only-looking terminal and gathers one typed line in a
 * fixed 20-byte buffer. Enter sends that buffer through getData, and mouse actions other than
 * focusing are ignored.
 */
#include "probe/console.h"

#include <QKeyEvent>
#include <QScrollBar>

Console::Console(QWidget* parent) : QPlainTextEdit(parent)
{
    // Only the newest 100 blocks are kept.
    document()->setMaximumBlockCount(100);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Text, Qt::green);
    setPalette(p);
    // The widget starts disabled, which is why the Disabled palette group above is also green.
    setEnabled(false);
}

void Console::putData(const QByteArray& data)
{
    insertPlainText(QString::fromLocal8Bit(data));
    QScrollBar* bar = verticalScrollBar();
    // The view jumps to the newest text after each insertion.
    bar->setValue(bar->maximum());
}

void Console::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The line buffer cannot be edited, so editing and cursor keys are swallowed.
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (m_localEchoEnabled)
            QPlainTextEdit::keyPressEvent(e);
        m_line[m_length++] = '\n';
        m_line[m_length++] = '\r';
        // The whole 20-byte buffer is sent, with zeros after "\n\r".
        emit getData(QByteArray(m_line, kLineBufferSize));
        // The buffer is zeroed so that the next line's padding is zeros too.
        std::fill(m_line, m_line + kLineBufferSize, '\0');
        m_length = 0;
        return;
    }
    default:
        // Keys without text (a modifier alone) would end the command early with a zero byte.
        // A full line drops further keys unseen, so the echo shows only what is sent.
        if (e->text().isEmpty() || m_length >= kLineBufferSize - 2)
            return;
        if (m_localEchoEnabled)
            QPlainTextEdit::keyPressEvent(e);
        // Only the first Latin-1 byte of the key's text is kept.
        m_line[m_length++] = e->text().toLatin1().at(0);
    }
}

void Console::mousePressEvent(QMouseEvent* e)
{
    // A click only gives focus; the cursor stays where it was.
    Q_UNUSED(e)
    setFocus();
}

void Console::mouseDoubleClickEvent(QMouseEvent* e)
{
    Q_UNUSED(e)
}

void Console::contextMenuEvent(QContextMenuEvent* e)
{
    Q_UNUSED(e)
}
