#pragma once

#include <QPushButton>
#include <QStyleOptionButton>

/// A push button painted turned by a quarter turn, for a narrow vertical tab.
/// An orientation containing "east" reads bottom to top; anything else (including
/// "west", empty or capitalised spellings) reads top to bottom. GUI thread only.
class RotatedButton : public QPushButton
{
    Q_OBJECT

public:
    explicit RotatedButton(QWidget* parent = nullptr, const QString& text = QStringLiteral("Button"),
                           const QString& orientation = QStringLiteral("west"));

    QString orientation() const { return orientation_; }
    QStyleOptionButton getStyleOption() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString orientation_;
};
