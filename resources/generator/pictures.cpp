/*
 * Draws the larger generated pictures with QPainter: a keyboard-shortcut sheet, a probe-to-laptop
 * connection diagram, a logo wordmark, a banner, a three-bar risk chart and colour-map or plain
 * gradients. Positions and sizes are mostly fractions of the target width or height, so each
 * picture scales with the size it is given. Icon glyphs are drawn in their own 64-unit square
 * through placeGlyph, which maps that square onto a pixel square and then restores the painter.
 * banner paints gradient first and then draws over it.
 */
#include "resources/generator/pictures.h"

#include "resources/generator/glyphs.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace pictures {

namespace {

// Pixel size rather than point size keeps text height tied to the picture's pixels whatever the
// device resolution.
QFont font(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("Carlito"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Draws an icon glyph in a square of the given side at the given top-left corner.
template <typename Glyph>
void placeGlyph(QPainter& p, QPointF topLeft, qreal side, Glyph glyph)
{
    p.save();
    p.translate(topLeft);
    // The save and restore keep this translate and scale out of later drawing; side 128 gives a
    // factor of 2, so the glyph's 64-unit square fills 128 pixels.
    p.scale(side / 64.0, side / 64.0);
    glyph(p);
    p.restore();
}

// The label is bold at 42% of the cap height: a 76-pixel cap gets int(31.92) = 31-pixel text. Pen,
// brush and font stay changed afterwards.
void keyCap(QPainter& p, const QRectF& rect, const QString& key)
{
    p.setPen(QPen(glyphs::colours::ink, 3));
    p.setBrush(QColor(245, 247, 250));
    p.drawRoundedRect(rect, 14, 14);
    p.setFont(font(int(rect.height() * 0.42), true));
    p.drawText(rect, Qt::AlignCenter, key);
}

} // namespace

void shortcutHelp(QPainter& p, const QSize& size)
{
    p.fillRect(QRect(QPoint(0, 0), size), QColor(250, 252, 255));
    p.setPen(glyphs::colours::ink);
    p.setFont(font(64, true));
    p.drawText(QRectF(0, 20, size.width(), 90), Qt::AlignCenter, QStringLiteral("Keyboard Shortcuts"));

    struct Row
    {
        const char* key;
        const char* action;
    };
    const Row left[] = {
        {"Space", "Start / stop recording"}, {"F2", "New patient"},       {"F3", "Swap channels"},
        {"F4", "Show / hide nomogram"},      {"F5", "Management advice"}, {"F6", "Open file"},
        {"F7", "Save section"},              {"F8", "Print results"},     {"F10", "Play file"},
    };
    const Row right[] = {
        {"Ctrl+1", "Expert plot"},         {"Ctrl+2", "Solid plot"},          {"Ctrl+3", "Line plot"},
        {"Ctrl+M", "Mute / unmute sound"}, {"Up / Down", "Zoom frequency"},   {"Left / Right", "Scroll recording"},
        {"+ / -", "Volume"},               {"PgUp / PgDown", "Colour range"}, {". / ,", "Envelope coefficient"},
    };
    // Rows are 100 pixels apart from y = 140, so with 76-pixel caps the ninth row ends at 140 +
    // 800 + 76 = 1016.
    const qreal rowHeight = 100;
    const qreal top = 140;
    auto column = [&](const Row* rows, int count, qreal x) {
        for (int i = 0; i < count; ++i) {
            const qreal y = top + i * rowHeight;
            keyCap(p, QRectF(x, y, 320, 76), QString::fromLatin1(rows[i].key));
            // keyCap left its own pen and bold font set, so both are reset before the action text,
            // which starts 350 pixels right of the cap.
            p.setPen(glyphs::colours::ink);
            p.setFont(font(40));
            p.drawText(QRectF(x + 350, y, 600, 76), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromLatin1(rows[i].action));
        }
    };
    column(left, 9, 60);
    column(right, 9, size.width() / 2.0 + 30);
    p.setPen(QPen(glyphs::colours::paleGrey, 4));
    // The divider runs from the first row's top to 140 + 900 - 24 = 1016, the bottom of the last
    // key cap.
    p.drawLine(QPointF(size.width() / 2.0, top), QPointF(size.width() / 2.0, top + 9 * rowHeight - 24));
}

void connectionDiagram(QPainter& p, const QSize& size, bool usbSerial)
{
    using namespace glyphs::colours;
    p.fillRect(QRect(QPoint(0, 0), size), white);
    const qreal h = size.height();
    const qreal w = size.width();
    placeGlyph(p, QPointF(w * 0.04, h * 0.25), h * 0.5, [](QPainter& q) { glyphs::probe(q, blue); });
    // Laptop.
    const QRectF screen(w * 0.64, h * 0.22, w * 0.3, h * 0.4);
    p.setPen(QPen(ink, 4));
    p.setBrush(QColor(220, 236, 250));
    p.drawRoundedRect(screen, 6, 6);
    p.setBrush(ink);
    // The laptop base sits 4 pixels below the screen and reaches 3% of the width past each side of
    // it.
    p.drawRoundedRect(QRectF(screen.left() - w * 0.03, screen.bottom() + 4, screen.width() + w * 0.06, h * 0.06), 4, 4);
    placeGlyph(p, screen.topLeft() + QPointF(screen.width() * 0.3, screen.height() * 0.1), screen.height() * 0.8,
               [](QPainter& q) { glyphs::wave(q, blue, 1); });
    // Cables: audio always; a second serial line for the USB set-up.
    p.setBrush(Qt::NoBrush);
    const qreal y0 = h * 0.5;
    p.setPen(QPen(teal, 6, Qt::SolidLine, Qt::RoundCap));
    QPainterPath audio;
    audio.moveTo(w * 0.22, y0);
    // The audio cable runs from the probe's side at 22% of the width to the screen's left edge at
    // 64%.
    audio.cubicTo(w * 0.38, y0 - h * 0.2, w * 0.48, y0 + h * 0.1, w * 0.64, y0 - h * 0.05);
    p.drawPath(audio);
    p.setFont(font(int(h * 0.07), true));
    p.setPen(ink);
    p.drawText(QRectF(0, h * 0.82, w, h * 0.12), Qt::AlignCenter,
               usbSerial ? QStringLiteral("USB audio + USB serial") : QStringLiteral("USB audio"));
    // The serial cable starts 8% of the height below the audio cable and ends 5% below the
    // vertical middle.
    if (usbSerial) {
        p.setPen(QPen(orange, 6, Qt::SolidLine, Qt::RoundCap));
        QPainterPath serial;
        serial.moveTo(w * 0.22, y0 + h * 0.08);
        serial.cubicTo(w * 0.38, y0 + h * 0.25, w * 0.5, y0 + h * 0.05, w * 0.64, y0 + h * 0.05);
        p.drawPath(serial);
    }
    placeGlyph(p, QPointF(w * 0.42, h * 0.05), h * 0.18, [](QPainter& q) { glyphs::usb(q, ink); });
}

void wordmark(QPainter& p, const QSize& size, const QString& name, const QColor& colour)
{
    const qreal h = size.height();
    // The mark takes a square of 84% of the height with an 8% margin, so the name starts at x = h,
    // just past it.
    placeGlyph(p, QPointF(h * 0.08, h * 0.08), h * 0.84, [&](QPainter& q) { glyphs::logoMark(q, colour); });
    p.setPen(colour);
    p.setFont(font(int(h * 0.55), true));
    p.drawText(QRectF(h, 0, size.width() - h, h), Qt::AlignVCenter | Qt::AlignLeft, name);
}

void banner(QPainter& p, const QSize& size, const QColor& top, const QColor& bottom)
{
    gradient(p, size, top, bottom);
    const qreal w = size.width();
    placeGlyph(p, QPointF(w * 0.15, w * 0.15), w * 0.7, [](QPainter& q) { glyphs::logoMark(q, glyphs::colours::blue); });
    p.setPen(QPen(QColor(255, 255, 255, 90), 3));
    // Six translucent white ripples sit at 45% to 85% of the height, 8% apart.
    for (int i = 0; i < 6; ++i) {
        const qreal y = size.height() * (0.45 + i * 0.08);
        QPainterPath ripple;
        ripple.moveTo(0, y);
        ripple.cubicTo(w * 0.3, y - 20, w * 0.7, y + 20, w, y);
        p.drawPath(ripple);
    }
}

void riskChart(QPainter& p, const QSize& size, bool women)
{
    using namespace glyphs::colours;
    p.fillRect(QRect(QPoint(0, 0), size), white);
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor bars[] = {green, orange, red};
    // Bars are these fractions of 80% of the height, standing on 88%: with h = 500, the first
    // women's bar is 0.62 × 500 × 0.8 = 248 pixels.
    const qreal heights[] = {women ? 0.62 : 0.7, women ? 0.28 : 0.2, women ? 0.1 : 0.1};
    for (int i = 0; i < 3; ++i) {
        const qreal barHeight = heights[i] * h * 0.8;
        p.setPen(Qt::NoPen);
        p.setBrush(bars[i]);
        // Bars start at 42%, 60% and 78% of the width, each 13% wide.
        p.drawRoundedRect(QRectF(w * (0.42 + i * 0.18), h * 0.88 - barHeight, w * 0.13, barHeight), 4, 4);
    }
    p.setPen(QPen(ink, 3));
    p.drawLine(QPointF(w * 0.38, h * 0.9), QPointF(w * 0.96, h * 0.9));
    placeGlyph(p, QPointF(w * 0.03, h * 0.25), w * 0.32, [women](QPainter& q) { glyphs::person(q, blue, women); });
}

void colourBar(QPainter& p, const QSize& size, const std::vector<QColor>& lowToHigh)
{
    // The stops of the live plot's colour maps: 0, 0.1, 0.3, 0.5, 0.7, 1.
    const qreal positions[] = {0.0, 0.1, 0.3, 0.5, 0.7, 1.0};
    QLinearGradient bar(0, 0, size.width(), 0);
    // Only the first six colours get stops; with fewer, the gradient pads everything after the
    // last given stop with its colour.
    for (size_t i = 0; i < lowToHigh.size() && i < 6; ++i)
        bar.setColorAt(positions[i], lowToHigh[i]);
    p.fillRect(QRect(QPoint(0, 0), size), bar);
}

void gradient(QPainter& p, const QSize& size, const QColor& top, const QColor& bottom)
{
    // Runs from top to bottom, so the colour changes with y only.
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillRect(QRect(QPoint(0, 0), size), fill);
}

} // namespace pictures
