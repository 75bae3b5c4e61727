/*
 * Draws a set of icon shapes, each in coordinates laid out for a 64-unit square centred on (32,
 * 32), onto whatever painter and scale the caller sets up. Each function sets the pen and brush it
 * needs, and most leave them as they last set them. gear, chevron, eraser, probe and spinner
 * translate and rotate inside save and restore. roundPen gives strokes round ends and corners, and
 * fillPath fills an outline with no stroke. Several glyphs build on others: face, info, question,
 * exclamation, bluetooth and logoMark start from disc, and markers starts from wave.
 */
#include "resources/generator/glyphs.h"

#include <QPainterPath>
#include <QtMath>

namespace glyphs {

namespace {

// Round caps and joins soften line ends and polyline corners, and round the corners of a shape
// that is both filled and stroked.
QPen roundPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void fillPath(QPainter& p, const QPainterPath& path, const QColor& colour)
{
    // The pen stays off afterwards, so shapes drawn next without setting a pen get no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

} // namespace

void badge(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // A 56-unit rounded square, inset 4 from every edge.
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
}

void disc(QPainter& p, const QColor& colour, qreal inset)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The inset is taken from every side: inset 4 gives a circle 56 across centred on (32, 32).
    p.drawEllipse(QRectF(inset, inset, 64 - 2 * inset, 64 - 2 * inset));
}

void ring(QPainter& p, const QColor& colour, qreal width)
{
    p.setPen(roundPen(colour, width));
    p.setBrush(Qt::NoBrush);
    // The ellipse is shrunk by half the pen width so that the stroke's outer edge lands at 4 and
    // 60, matching badge. For width 6 the path runs from 7 to 57 and the stroke covers 4 to 60.
    p.drawEllipse(QRectF(4 + width / 2, 4 + width / 2, 56 - width, 56 - width));
}

void tick(QPainter& p, const QColor& colour, qreal width)
{
    p.setPen(roundPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(17, 33), QPointF(28, 44), QPointF(48, 21)}));
}

void cross(QPainter& p, const QColor& colour, qreal width, qreal inset)
{
    p.setPen(roundPen(colour, width));
    // Two diagonals, each inset from its corners by `inset`.
    p.drawLine(QPointF(inset, inset), QPointF(64 - inset, 64 - inset));
    p.drawLine(QPointF(64 - inset, inset), QPointF(inset, 64 - inset));
}

void play(QPainter& p, const QColor& colour)
{
    QPainterPath path;
    path.addPolygon(QPolygonF({QPointF(23, 15), QPointF(51, 32), QPointF(23, 49)}));
    path.closeSubpath();
    // The triangle is filled and also stroked 4 wide with round joins, which rounds its corners.
    p.setPen(roundPen(colour, 4));
    p.setBrush(colour);
    p.drawPath(path);
}

void stop(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // A 28-unit rounded square centred on (32, 32).
    p.drawRoundedRect(QRectF(18, 18, 28, 28), 4, 4);
}

void record(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(32, 32), 15, 15);
}

void floppy(QPainter& p, const QColor& colour, const QColor& detail)
{
    QPainterPath body;
    body.moveTo(12, 10);
    body.lineTo(44, 10);
    body.lineTo(54, 20);
    body.lineTo(54, 54);
    body.lineTo(10, 54);
    body.lineTo(10, 12);
    body.closeSubpath();
    // fillPath has turned the pen off, so the three shapes below are plain fills. Each is painted
    // over the previous one, which gives the shutter, its slot in the body colour and the label.
    fillPath(p, body, colour);
    // The shutter stays inside the body's outline, which alone carries the shape.
    p.setBrush(detail);
    p.drawRect(QRectF(19, 13, 22, 12));
    p.setBrush(colour);
    p.drawRect(QRectF(33, 15, 5, 7));
    p.setBrush(detail);
    p.drawRoundedRect(QRectF(17, 33, 30, 17), 2, 2);
}

void printer(QPainter& p, const QColor& colour, const QColor& paper)
{
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    // The top sheet gets a 3-wide outline. The body, drawn next, covers its lower edge, and the
    // front sheet drawn after the body overlaps it in turn.
    p.setPen(QPen(colour, 3));
    p.drawRect(QRectF(19, 9, 26, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(8, 23, 48, 22), 5, 5);
    p.setBrush(paper);
    p.setPen(QPen(colour, 3));
    p.drawRect(QRectF(19, 37, 26, 18));
    p.drawLine(QPointF(24, 43), QPointF(40, 43));
    p.drawLine(QPointF(24, 49), QPointF(36, 49));
    p.setPen(Qt::NoPen);
    p.setBrush(colours::green);
    // A small green dot on the body, right of centre.
    p.drawEllipse(QPointF(49, 30), 2.5, 2.5);
}

void folder(QPainter& p, const QColor& colour, bool open, const QColor& back)
{
    QPainterPath backPath;
    backPath.moveTo(8, 14);
    backPath.lineTo(26, 14);
    backPath.lineTo(31, 20);
    backPath.lineTo(56, 20);
    backPath.lineTo(56, 52);
    backPath.lineTo(8, 52);
    backPath.closeSubpath();
    // An invalid `back`, such as a default QColor, falls back to the front colour darkened.
    fillPath(p, backPath, back.isValid() ? back : colour.darker(125));
    QPainterPath front;
    // Open, the front is a slanted shape whose top edge runs past the back's right side. Closed,
    // it is a rounded rectangle over the lower part of the back.
    if (open) {
        front.moveTo(14, 28);
        front.lineTo(60, 28);
        front.lineTo(54, 52);
        front.lineTo(8, 52);
    } else {
        front.addRoundedRect(QRectF(8, 25, 48, 27), 3, 3);
    }
    front.closeSubpath();
    fillPath(p, front, colour);
}

void gear(QPainter& p, const QColor& colour)
{
    p.save();
    p.translate(32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Eight teeth 45 degrees apart, so the rotation comes full circle before the hub is drawn.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-5, -27, 10, 14), 2, 2);
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 19, 19);
    // Clear mode empties the pixels of the centre hole instead of painting over them, so whatever
    // is under the icon shows through. save and restore then return the painter's usual mode.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(0, 0), 8, 8);
    p.restore();
}

void person(QPainter& p, const QColor& colour, bool expecting)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(32, 17), 9, 9);
    QPainterPath body;
    body.moveTo(14, 58);
    body.cubicTo(14, 36, 22, 29, 32, 29);
    body.cubicTo(42, 29, 50, 36, 50, 58);
    body.closeSubpath();
    p.drawPath(body);
    // The expecting variant adds a lighter oval over the lower right of the body.
    if (expecting) {
        p.setBrush(colour.lighter(135));
        p.drawEllipse(QPointF(44, 46), 10, 9);
    }
}

void speaker(QPainter& p, const QColor& colour, bool muted)
{
    QPainterPath cone;
    cone.addPolygon(QPolygonF({QPointF(8, 24), QPointF(18, 24), QPointF(32, 11), QPointF(32, 53),
                               QPointF(18, 40), QPointF(8, 40)}));
    cone.closeSubpath();
    fillPath(p, cone, colour);
    p.setBrush(Qt::NoBrush);
    // Muted draws a red cross in place of the sound waves and returns before them.
    if (muted) {
        p.setPen(roundPen(colours::red, 5));
        p.drawLine(QPointF(40, 24), QPointF(56, 40));
        p.drawLine(QPointF(56, 24), QPointF(40, 40));
        return;
    }
    p.setPen(roundPen(colour, 4));
    // Arcs take angles in sixteenths of a degree. Each wave spans 120 degrees, centred on the
    // direction to the right, and the second box is larger, so it makes the outer wave.
    p.drawArc(QRectF(26, 20, 16, 24), -60 * 16, 120 * 16);
    p.drawArc(QRectF(24, 12, 28, 40), -60 * 16, 120 * 16);
}

void swapArrows(QPainter& p, const QColor& colour)
{
    p.setPen(roundPen(colour, 5));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 22), QPointF(50, 22));
    p.drawPolyline(QPolygonF({QPointF(41, 13), QPointF(51, 22), QPointF(41, 31)}));
    p.drawLine(QPointF(52, 42), QPointF(14, 42));
    p.drawPolyline(QPolygonF({QPointF(23, 33), QPointF(13, 42), QPointF(23, 51)}));
}

void battery(QPainter& p, int bars, const QColor& fill, bool charging)
{
    p.setPen(QPen(colours::ink, 3.5));
    p.setBrush(colours::white);
    p.drawRoundedRect(QRectF(6, 19, 46, 26), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::ink);
    p.drawRoundedRect(QRectF(53, 26, 6, 12), 2, 2);
    p.setBrush(fill);
    // Bars start at 10.5, 10 apart and 8 wide, so four bars fill the shell: the fourth ends at
    // 48.5, inside the body's right edge at 52.
    for (int i = 0; i < bars; ++i)
        p.drawRect(QRectF(10.5 + i * 10, 23.5, 8, 17));
    // The bolt gets an ink outline so it stays visible over coloured bars.
    if (charging) {
        QPainterPath bolt;
        bolt.addPolygon(QPolygonF({QPointF(33, 14), QPointF(20, 35), QPointF(30, 35), QPointF(26, 51),
                                   QPointF(41, 29), QPointF(31, 29)}));
        bolt.closeSubpath();
        p.setPen(QPen(colours::ink, 2));
        p.setBrush(colours::yellow);
        p.drawPath(bolt);
    }
}

void face(QPainter& p, const QColor& colour, int mood)
{
    disc(p, colour, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::ink);
    p.drawEllipse(QPointF(24, 26), 3.5, 3.5);
    p.drawEllipse(QPointF(40, 26), 3.5, 3.5);
    p.setPen(roundPen(colours::ink, 4));
    p.setBrush(Qt::NoBrush);
    // Only the sign of `mood` counts: positive draws a smile (an arc sweeping clockwise through
    // the lower half), zero a straight mouth, negative a frown (an arc over the top of a lower
    // box).
    if (mood > 0)
        p.drawArc(QRectF(19, 22, 26, 22), -20 * 16, -140 * 16);
    else if (mood == 0)
        p.drawLine(QPointF(22, 42), QPointF(42, 42));
    else
        p.drawArc(QRectF(19, 38, 26, 18), 20 * 16, 140 * 16);
}

void signalBars(QPainter& p, int strength, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        // Bar i is 12 + 11·i high, giving 12, 23, 34 and 45, and all bars share a bottom edge at
        // 56. Bars below `strength` take the colour, so 0 leaves all four pale grey and 4 or more
        // colours them all.
        const qreal h = 12 + i * 11;
        p.setBrush(i < strength ? colour : colours::paleGrey);
        p.drawRoundedRect(QRectF(9 + i * 12.5, 56 - h, 9, h), 2, 2);
    }
}

void thermometer(QPainter& p, const QColor& colour, qreal level)
{
    p.setPen(QPen(colours::ink, 3));
    p.setBrush(colours::white);
    QPainterPath tube;
    tube.addRoundedRect(QRectF(26, 6, 12, 40), 6, 6);
    tube.addEllipse(QPointF(32, 48), 10, 10);
    // simplified merges the tube and the bulb into one outline, so the stroke does not cross where
    // they overlap.
    p.drawPath(tube.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(32, 48), 6.5, 6.5);
    // `level` from 0 to 1 moves the column's top from 44 to 12. At 0 only a stub reaching into the
    // bulb remains; at 1 the column stops just short of the tube's top at 6.
    const qreal top = 44 - level * 32;
    p.drawRect(QRectF(29.5, top, 5, 46 - top));
}

void usb(QPainter& p, const QColor& colour)
{
    p.setPen(roundPen(colour, 4));
    p.setBrush(Qt::NoBrush);
    // A trident: a stem with a triangular head, two side branches, a round end on the left branch
    // and a square end on the right.
    p.drawLine(QPointF(32, 12), QPointF(32, 50));
    p.drawPolyline(QPolygonF({QPointF(32, 42), QPointF(18, 32), QPointF(18, 25)}));
    p.drawPolyline(QPolygonF({QPointF(32, 36), QPointF(46, 28), QPointF(46, 22)}));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(32, 5), QPointF(39, 15), QPointF(25, 15)}));
    p.drawEllipse(QPointF(32, 53), 6, 6);
    p.drawEllipse(QPointF(18, 22), 4.5, 4.5);
    p.drawRect(QRectF(42, 15, 8, 8));
}

void bluetooth(QPainter& p, const QColor& colour)
{
    disc(p, colour, 4);
    p.setPen(roundPen(colours::white, 4.5));
    p.setBrush(Qt::NoBrush);
    // The rune is stroked in white over a disc in the glyph's colour.
    p.drawPolyline(QPolygonF({QPointF(21, 23), QPointF(42, 41), QPointF(32, 50), QPointF(32, 14),
                              QPointF(42, 23), QPointF(21, 41)}));
}

void plug(QPainter& p, const QColor& colour, bool connected)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // When unplugged, both halves move 7 units outward, 14 apart in total. When plugged, the pins
    // end at 34, where the socket begins.
    const qreal gap = connected ? 0 : 7;
    // Left half: plug with two pins.
    p.drawRoundedRect(QRectF(12 - gap, 22, 16, 20), 4, 4);
    p.drawRect(QRectF(28 - gap, 25, 6, 3));
    p.drawRect(QRectF(28 - gap, 36, 6, 3));
    p.drawRect(QRectF(2 - gap, 30, 10, 4));
    // Right half: socket.
    p.drawRoundedRect(QRectF(34 + gap, 20, 16, 24), 4, 4);
    p.drawRect(QRectF(50 + gap, 30, 12, 4));
    // Two short red strokes, above and below the gap, mark the disconnection.
    if (!connected) {
        p.setPen(roundPen(colours::red, 3));
        p.drawLine(QPointF(30, 10), QPointF(36, 16));
        p.drawLine(QPointF(36, 48), QPointF(30, 54));
    }
}

void clock(QPainter& p, const QColor& colour, bool withArrow)
{
    p.setPen(roundPen(colour, 5));
    p.setBrush(Qt::NoBrush);
    if (withArrow) {
        // The arc starts at 200 degrees and sweeps 300 clockwise, leaving a gap on the left where
        // the arrowhead triangle sits. The hands' pen is set again afterwards.
        p.drawArc(QRectF(10, 10, 44, 44), 200 * 16, -300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({QPointF(4, 30), QPointF(18, 30), QPointF(10, 40)}));
        p.setPen(roundPen(colour, 5));
    } else {
        p.drawEllipse(QRectF(10, 10, 44, 44));
    }
    // One hand points up and the other to the lower right, both from the centre.
    p.drawLine(QPointF(32, 32), QPointF(32, 19));
    p.drawLine(QPointF(32, 32), QPointF(42, 38));
}

void info(QPainter& p, const QColor& colour)
{
    disc(p, colour, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::white);
    p.drawEllipse(QPointF(32, 19), 4.5, 4.5);
    p.drawRoundedRect(QRectF(28, 27, 8, 22), 3, 3);
}

void question(QPainter& p, const QColor& colour)
{
    disc(p, colour, 4);
    p.setPen(roundPen(colours::white, 6));
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(22, 24);
    hook.cubicTo(22, 12, 42, 12, 42, 24);
    hook.cubicTo(42, 32, 32, 32, 32, 40);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::white);
    p.drawEllipse(QPointF(32, 49), 4, 4);
}

void warning(QPainter& p, const QColor& colour)
{
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF({QPointF(32, 6), QPointF(60, 56), QPointF(4, 56)}));
    triangle.closeSubpath();
    // Stroking the filled triangle with a round-joined pen 5 wide rounds its corners.
    p.setPen(roundPen(colour, 5));
    p.setBrush(colour);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::ink);
    p.drawRoundedRect(QRectF(29, 20, 6, 22), 3, 3);
    p.drawEllipse(QPointF(32, 48), 3.5, 3.5);
}

void exclamation(QPainter& p, const QColor& colour)
{
    disc(p, colour, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::white);
    p.drawRoundedRect(QRectF(28, 13, 8, 26), 3, 3);
    p.drawEllipse(QPointF(32, 47), 4.5, 4.5);
}

void wave(QPainter& p, const QColor& colour, int style)
{
    // One Doppler envelope cycle above a baseline: sharp systolic rise, slow diastolic fall.
    QPainterPath envelope;
    envelope.moveTo(4, 48);
    // Two cycles, each 28 units wide, span x from 4 to 60. Each has a steep rise to y 12 and a
    // curved fall to y 42.
    for (int cycle = 0; cycle < 2; ++cycle) {
        const qreal x = 4 + cycle * 28;
        envelope.lineTo(x + 4, 48 - 4);
        envelope.lineTo(x + 9, 12);
        envelope.cubicTo(x + 13, 18, x + 16, 30, x + 22, 36);
        envelope.lineTo(x + 28, 42);
    }
    p.setBrush(Qt::NoBrush);
    // Style 1 fills under the envelope down to y 52, style 2 draws it as dots, and any other value
    // strokes it as a line.
    if (style == 1) {
        QPainterPath filled = envelope;
        filled.lineTo(60, 52);
        filled.lineTo(4, 52);
        filled.closeSubpath();
        fillPath(p, filled, colour);
    } else if (style == 2) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i <= 40; ++i) {
            // 41 points spaced evenly along the path's length (pointAtPercent is by length). Under
            // each, a column of dots 7 apart runs down to y 50.
            const QPointF top = envelope.pointAtPercent(i / 40.0);
            for (qreal y = top.y(); y < 50; y += 7) {
                // Strength is 1 at y 50 and falls toward 0 at y 10, so dots are scaled toward
                // black the higher they sit. Each top point is then drawn larger in the full
                // colour.
                const qreal strength = 1.0 - (50 - y) / 40.0;
                p.setBrush(QColor::fromRgbF(colour.redF() * strength, colour.greenF() * strength,
                                            colour.blueF() * strength));
                p.drawEllipse(QPointF(top.x(), y), 1.6, 1.6);
            }
            p.setBrush(colour);
            p.drawEllipse(top, 2.2, 2.2);
        }
    } else {
        p.setPen(roundPen(colour, 4));
        p.drawPath(envelope);
    }
    // A grey baseline under every style, which leaves the pen grey and 2 wide.
    p.setPen(QPen(colours::grey, 2));
    p.drawLine(QPointF(4, 53), QPointF(60, 53));
}

void nomogram(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 102, 102));
    // Three bands painted back to front: a red rectangle, an orange region under the upper curve,
    // and a green region under the lower curve, each covering part of the one before.
    p.drawRect(QRectF(10, 6, 48, 46));
    p.setBrush(QColor(255, 178, 102));
    QPainterPath medium;
    medium.moveTo(10, 20);
    medium.cubicTo(30, 26, 44, 30, 58, 32);
    medium.lineTo(58, 52);
    medium.lineTo(10, 52);
    medium.closeSubpath();
    p.drawPath(medium);
    p.setBrush(QColor(178, 255, 102));
    QPainterPath low;
    low.moveTo(10, 30);
    low.cubicTo(30, 36, 44, 40, 58, 42);
    low.lineTo(58, 52);
    low.lineTo(10, 52);
    low.closeSubpath();
    p.drawPath(low);
    p.setPen(roundPen(colours::ink, 3));
    // L-shaped axes on the left and bottom edges, then a dot on the chart.
    p.drawPolyline(QPolygonF({QPointF(8, 4), QPointF(8, 54), QPointF(60, 54)}));
    p.setPen(Qt::NoPen);
    p.setBrush(colours::ink);
    p.drawEllipse(QPointF(36, 30), 4, 4);
}

void chevron(QPainter& p, const QColor& colour, int degrees)
{
    p.save();
    p.translate(32, 32);
    p.rotate(degrees);
    QPainterPath arrow;
    // Unrotated, the open V has its apex at (0, 12) below the centre, so it points down. The
    // painter's y axis points down, so `degrees` turns it clockwise on screen: 90 points it left.
    arrow.addPolygon(QPolygonF({QPointF(-20, -8), QPointF(0, 12), QPointF(20, -8)}));
    p.setPen(roundPen(colour, 8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.restore();
}

void circularArrow(QPainter& p, const QColor& colour, qreal width)
{
    p.setPen(roundPen(colour, width));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 60 degrees and sweeps 280, leaving an 80-degree gap at the upper right.
    // The arrowhead triangle at the top points right, into that gap.
    p.drawArc(QRectF(12, 12, 40, 40), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(31, 4), QPointF(46, 14), QPointF(31, 24)}));
}

void eraser(QPainter& p, const QColor& colour)
{
    p.save();
    p.translate(32, 32);
    p.rotate(-40);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Inside the rotation, the pale grey end sits left of the coloured body, and both are 36 long.
    p.drawRoundedRect(QRectF(-8, -22, 26, 36), 4, 4);
    p.setBrush(colours::paleGrey);
    p.drawRoundedRect(QRectF(-24, -22, 18, 36), 4, 4);
    p.restore();
    // The ground line is drawn after restore, so it stays level.
    p.setPen(roundPen(colours::grey, 3));
    p.drawLine(QPointF(26, 56), QPointF(58, 56));
}

void paperclip(QPainter& p, const QColor& colour)
{
    p.setPen(roundPen(colour, 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath clip;
    // One open path of straight runs joined by three U-turns, nested like a paperclip's loops.
    clip.moveTo(40, 22);
    clip.lineTo(40, 46);
    clip.cubicTo(40, 58, 22, 58, 22, 46);
    clip.lineTo(22, 16);
    clip.cubicTo(22, 6, 34, 6, 34, 16);
    clip.lineTo(34, 44);
    clip.cubicTo(34, 50, 28, 50, 28, 44);
    clip.lineTo(28, 22);
    p.drawPath(clip);
}

void notes(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour, 3));
    p.setBrush(colours::white);
    p.drawRoundedRect(QRectF(13, 8, 38, 48), 4, 4);
    p.setPen(roundPen(colour, 3));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(20, 20 + i * 9), QPointF(i == 3 ? 34 : 44, 20 + i * 9));
}

void clipboard(QPainter& p, const QColor& colour, const QColor& mark)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(10, 8, 44, 52), 5, 5);
    p.setBrush(colours::white);
    p.drawRect(QRectF(15, 15, 34, 40));
    p.setBrush(colours::ink);
    p.drawRoundedRect(QRectF(23, 4, 18, 9), 3, 3);
    p.setPen(roundPen(mark, 4));
    p.setBrush(Qt::NoBrush);
    // The mark is a pulse-like zigzag across the sheet's middle.
    p.drawPolyline(QPolygonF({QPointF(19, 36), QPointF(26, 36), QPointF(30, 26), QPointF(35, 46),
                              QPointF(39, 36), QPointF(45, 36)}));
}

void toggle(QPainter& p, bool on)
{
    p.setPen(Qt::NoPen);
    p.setBrush(on ? colours::green : colours::paleGrey);
    // A corner radius of 14, half the height of 28, makes the ends fully round. The knob sits at x
    // 46 when on and 18 when off.
    p.drawRoundedRect(QRectF(4, 18, 56, 28), 14, 14);
    p.setBrush(colours::white);
    p.drawEllipse(QPointF(on ? 46 : 18, 32), 11, 11);
}

void indicator(QPainter& p, const QColor& colour)
{
    // The gradient's centre at (26, 24) lies up and left of the disc's centre, so the light part
    // falls there.
    QRadialGradient light(QPointF(26, 24), 30);
    light.setColorAt(0, colour.lighter(160));
    light.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(140), 3));
    p.setBrush(light);
    p.drawEllipse(QRectF(8, 8, 48, 48));
}

void cloudSync(QPainter& p, const QColor& colour)
{
    QPainterPath cloud;
    cloud.addEllipse(QRectF(8, 22, 22, 22));
    cloud.addEllipse(QRectF(18, 10, 28, 28));
    cloud.addEllipse(QRectF(36, 22, 22, 22));
    cloud.addRect(QRectF(19, 30, 28, 14));
    // Three circles and a rectangle are merged into one outline before filling, so overlaps do not
    // show.
    fillPath(p, cloud.simplified(), colour);
    p.setPen(roundPen(colours::white, 3));
    p.drawLine(QPointF(27, 26), QPointF(27, 40));
    p.drawPolyline(QPolygonF({QPointF(22, 31), QPointF(27, 26), QPointF(32, 31)}));
    p.drawLine(QPointF(39, 26), QPointF(39, 40));
    p.drawPolyline(QPolygonF({QPointF(34, 35), QPointF(39, 40), QPointF(44, 35)}));
    p.setPen(roundPen(colour, 3));
    p.drawLine(QPointF(32, 46), QPointF(32, 56));
    p.drawLine(QPointF(18, 56), QPointF(46, 56));
}

void exitDoor(QPainter& p, const QColor& colour)
{
    p.setPen(roundPen(colour, 4));
    p.setBrush(Qt::NoBrush);
    // The door frame is left open on the right between y 18 and 46, and the arrow exits through
    // that gap.
    p.drawPolyline(QPolygonF({QPointF(34, 18), QPointF(34, 8), QPointF(10, 8), QPointF(10, 56),
                              QPointF(34, 56), QPointF(34, 46)}));
    p.drawLine(QPointF(24, 32), QPointF(56, 32));
    p.drawPolyline(QPolygonF({QPointF(46, 22), QPointF(56, 32), QPointF(46, 42)}));
}

void swatches(QPainter& p)
{
    const QColor tones[] = {QColor(255, 209, 220), QColor(198, 230, 255), QColor(204, 245, 204),
                            QColor(255, 236, 179)};
    p.setPen(QPen(colours::grey, 1.5));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(tones[i]);
        // Index i places its swatch in column i % 2 and row i / 2, a 2-by-2 grid with a 28-unit
        // pitch.
        p.drawRoundedRect(QRectF(6 + (i % 2) * 28, 6 + (i / 2) * 28, 24, 24), 5, 5);
    }
}

void markers(QPainter& p, bool withLines)
{
    wave(p, colours::blue, 0);
    // wave left a grey pen; it is turned off so the triangles get no outline.
    p.setPen(Qt::NoPen);
    const QPointF peaks[] = {QPointF(17, 12), QPointF(45, 12)};
    const QPointF troughs[] = {QPointF(30, 40), QPointF(58, 40)};
    if (withLines) {
        p.setPen(QPen(colours::grey, 2, Qt::DashLine));
        p.drawLine(QPointF(17, 4), QPointF(17, 60));
        p.drawLine(QPointF(45, 4), QPointF(45, 60));
        p.setPen(Qt::NoPen);
    }
    p.setBrush(colours::green);
    for (const QPointF& peak : peaks)
        p.drawPolygon(QPolygonF({peak, peak + QPointF(-5, 9), peak + QPointF(5, 9)}));
    p.setBrush(colours::red);
    for (const QPointF& trough : troughs)
        p.drawPolygon(QPolygonF({trough, trough + QPointF(-5, -9), trough + QPointF(5, -9)}));
}

void vessel(QPainter& p, bool narrowed)
{
    QPainterPath wall;
    // `pinch` moves both walls 9 inward at the centre, so the channel narrows from 24 units tall
    // to 6.
    const qreal pinch = narrowed ? 9 : 0;
    wall.moveTo(4, 20);
    wall.cubicTo(24, 20, 26, 20 + pinch, 32, 20 + pinch);
    wall.cubicTo(38, 20 + pinch, 40, 20, 60, 20);
    wall.lineTo(60, 44);
    wall.cubicTo(40, 44, 38, 44 - pinch, 32, 44 - pinch);
    wall.cubicTo(26, 44 - pinch, 24, 44, 4, 44);
    wall.closeSubpath();
    p.setPen(QPen(QColor(150, 30, 40), 3));
    p.setBrush(QColor(225, 70, 80));
    p.drawPath(wall);
    // Two white arrows show the direction of flow.
    p.setPen(roundPen(colours::white, 2.5));
    p.drawLine(QPointF(12, 32), QPointF(24, 32));
    p.drawPolyline(QPolygonF({QPointF(20, 28), QPointF(24, 32), QPointF(20, 36)}));
    p.drawLine(QPointF(40, 32), QPointF(52, 32));
    p.drawPolyline(QPolygonF({QPointF(48, 28), QPointF(52, 32), QPointF(48, 36)}));
}

void probe(QPainter& p, const QColor& colour)
{
    p.save();
    p.translate(32, 32);
    p.rotate(-35);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(-7, -26, 14, 34), 6, 6);
    p.setBrush(colours::ink);
    p.drawRoundedRect(QRectF(-10, 6, 20, 8), 3, 3);
    p.setBrush(colours::paleGrey);
    p.drawRect(QRectF(-2, 14, 4, 12));
    p.restore();
    p.setPen(roundPen(colours::teal, 3));
    p.setBrush(Qt::NoBrush);
    // A teal arc near the probe's tip, sweeping 90 degrees from the left side down to the bottom.
    p.drawArc(QRectF(36, 36, 20, 20), 180 * 16, 90 * 16);
}

void logoMark(QPainter& p, const QColor& colour)
{
    disc(p, colour, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::white);
    // The white disc inset 8 over the coloured disc inset 2 leaves a coloured ring 6 wide.
    p.drawEllipse(QRectF(8, 8, 48, 48));
    p.setPen(roundPen(colour, 4.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(10, 36), QPointF(20, 36), QPointF(25, 16), QPointF(31, 46),
                              QPointF(36, 30), QPointF(40, 36), QPointF(54, 36)}));
}

void heartTrace(QPainter& p, const QColor& colour)
{
    QPainterPath heart;
    heart.moveTo(32, 56);
    heart.cubicTo(4, 36, 4, 8, 20, 8);
    heart.cubicTo(27, 8, 31, 13, 32, 18);
    heart.cubicTo(33, 13, 37, 8, 44, 8);
    heart.cubicTo(60, 8, 60, 36, 32, 56);
    // The heart path ends back at its start without being closed; filling treats it as closed.
    fillPath(p, heart, colour);
    p.setPen(roundPen(colours::white, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(12, 30), QPointF(22, 30), QPointF(27, 20), QPointF(33, 40),
                              QPointF(38, 30), QPointF(52, 30)}));
}

void spinner(QPainter& p, const QColor& colour, int phase)
{
    p.save();
    p.translate(32, 32);
    // Each step of `phase` turns the spinner by one spoke, 30 degrees, so phase 12 looks the same
    // as 0.
    p.rotate(phase * 30);
    for (int i = 0; i < 12; ++i) {
        QColor dot = colour;
        // Opacity rises from 0.15 on the first spoke to 1.0 on the twelfth, which gives the fading
        // tail.
        dot.setAlphaF(0.15 + 0.85 * i / 11.0);
        p.setPen(roundPen(dot, 5));
        p.drawLine(QPointF(0, -24), QPointF(0, -14));
        p.rotate(30);
    }
    p.restore();
}

} // namespace glyphs
