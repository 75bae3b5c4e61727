#pragma once
// Terminal view of the probe's serial link: shows the probe's replies and lets the user type a
// command line that goes to the probe. GUI thread only.

#include <QPlainTextEdit>

class Console : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit Console(QWidget* parent = nullptr);

    void putData(const QByteArray& data);
    void setLocalEchoEnabled(bool set) { m_localEchoEnabled = set; }
    bool localEchoEnabled() const { return m_localEchoEnabled; }

    /// The typed line holds 18 characters; its last two bytes take the line feed and carriage
    /// return. Further characters are dropped and not echoed.
    static constexpr int kLineBufferSize = 20;

signals:
    void getData(QByteArray data);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool m_localEchoEnabled = false;
    char m_line[kLineBufferSize] = {};
    int m_length = 0;
};
