/*
 * Paints a push button turned a quarter turn: the painter is rotated about one corner, and the
 * style option is built with width and height swapped, so the ordinary push-button drawing fills
 * the turned face.
 */
#include "plots/rotatedbutton.h"

#include <QPainter>

RotatedButton::RotatedButton(QWidget* parent, const QString& text, const QString& orientation)
    : QPushButton(parent), orientation_(orientation)
{
    setText(text);
}

QStyleOptionButton RotatedButton::getStyleOption() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The painter is turned a quarter, so the face is laid out in swapped dimensions.
    QSize size = option.rect.size();
    size.transpose();
    option.rect.setSize(size);
    option.features = QStyleOptionButton::None;
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    return option;
}

void RotatedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An orientation naming both "west" and "east" counts as west; only "east" without "west"
    // turns the face to read bottom to top.
    const bool east = !orientation_.contains(QLatin1String("west"))
                      && orientation_.contains(QLatin1String("east"));
    if (east) {
        painter.translate(0, height());
        painter.rotate(270);
    } else {
        painter.translate(width(), 0);
        painter.rotate(90);
    }
    const QStyleOptionButton option = getStyleOption();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}
