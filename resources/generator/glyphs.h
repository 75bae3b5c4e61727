/*
 * Declares the drawing routines and shared colour palette that the resource generator uses to
 * paint its icons. Each routine takes a QPainter that the caller has already positioned and
 * scaled, and draws at fixed design coordinates in the colours it is given. The routines fall into
 * two groups. Most take a colour plus options such as widths, insets, flags or small integer
 * states, so one shape can give several icon variants. A few, such as nomogram, swatches, markers,
 * vessel and toggle, take no colour at all. Callers layer shapes by calling several routines on
 * the same painter, for example a disc followed by a tick.
 */
#pragma once

#include <QColor>
#include <QPainter>

// Flat icon glyphs, drawn in a 64 x 64 design space (the caller scales the painter).
namespace glyphs {

namespace colours {
// These are const objects at namespace scope in a header, so each translation unit that includes
// it gets its own internal-linkage copy. They are ordinary colours shared as defaults and as
// arguments.
const QColor blue(33, 111, 181);
const QColor teal(18, 140, 126);
const QColor green(47, 158, 68);
const QColor red(214, 48, 49);
const QColor orange(240, 140, 0);
const QColor yellow(250, 200, 40);
const QColor grey(134, 142, 150);
const QColor paleGrey(206, 212, 218);
const QColor ink(31, 45, 61);
const QColor white(255, 255, 255);
}

void badge(QPainter& p, const QColor& colour);
// The generator uses the default inset for badge-style discs and passes 10 for the cursor dots.
void disc(QPainter& p, const QColor& colour, qreal inset = 4);
void ring(QPainter& p, const QColor& colour, qreal width);
void tick(QPainter& p, const QColor& colour, qreal width);
// The generator uses the default inset of 20 inside discs and badges, and passes 14 for the
// free-standing red cross.
void cross(QPainter& p, const QColor& colour, qreal width, qreal inset = 20);
void play(QPainter& p, const QColor& colour);
void stop(QPainter& p, const QColor& colour);
void record(QPainter& p, const QColor& colour);
/// `detail` fills the shutter window and the label.
void floppy(QPainter& p, const QColor& colour, const QColor& detail = colours::white);
/// `paper` fills the two sheets.
void printer(QPainter& p, const QColor& colour, const QColor& paper = colours::white);
/// `back` fills the folder's back; invalid: `colour` a little darker.
void folder(QPainter& p, const QColor& colour, bool open, const QColor& back = QColor());
void gear(QPainter& p, const QColor& colour);
void person(QPainter& p, const QColor& colour, bool expecting);
void speaker(QPainter& p, const QColor& colour, bool muted);
void swapArrows(QPainter& p, const QColor& colour);
// The generator passes bar counts from 0 to 4, so the colour and the charging flag, not the count,
// tell batt4, batt5 and batt6 apart.
void battery(QPainter& p, int bars, const QColor& fill, bool charging);
void face(QPainter& p, const QColor& colour, int mood);
void signalBars(QPainter& p, int strength, const QColor& colour);
void thermometer(QPainter& p, const QColor& colour, qreal level);
void usb(QPainter& p, const QColor& colour);
void bluetooth(QPainter& p, const QColor& colour);
void plug(QPainter& p, const QColor& colour, bool connected);
void clock(QPainter& p, const QColor& colour, bool withArrow);
void info(QPainter& p, const QColor& colour);
void question(QPainter& p, const QColor& colour);
void warning(QPainter& p, const QColor& colour);
void exclamation(QPainter& p, const QColor& colour);
// The generator passes styles 0, 1 and 2 for the line, solid and expert wave icons.
void wave(QPainter& p, const QColor& colour, int style);
void nomogram(QPainter& p);
// The generator gets its four arrows from this one routine: 0 gives the down arrow, 90 the left,
// -90 the right and 180 the up.
void chevron(QPainter& p, const QColor& colour, int degrees);
void circularArrow(QPainter& p, const QColor& colour, qreal width);
void eraser(QPainter& p, const QColor& colour);
void paperclip(QPainter& p, const QColor& colour);
void notes(QPainter& p, const QColor& colour);
void clipboard(QPainter& p, const QColor& colour, const QColor& mark);
void toggle(QPainter& p, bool on);
void indicator(QPainter& p, const QColor& colour);
void cloudSync(QPainter& p, const QColor& colour);
void exitDoor(QPainter& p, const QColor& colour);
void swatches(QPainter& p);
void markers(QPainter& p, bool withLines);
void vessel(QPainter& p, bool narrowed);
void probe(QPainter& p, const QColor& colour);
void logoMark(QPainter& p, const QColor& colour);
void heartTrace(QPainter& p, const QColor& colour);
// The generator passes phases 0, 1 and 2 to produce three successive busy frames.
void spinner(QPainter& p, const QColor& colour, int phase);

} // namespace glyphs
