#pragma once

#include <QColor>
#include <QPainter>
#include <QSize>

#include <vector>

// Larger pictures drawn in their own pixel size (not the 64 x 64 icon space).
namespace pictures {

void shortcutHelp(QPainter& p, const QSize& size);
void connectionDiagram(QPainter& p, const QSize& size, bool usbSerial);
void wordmark(QPainter& p, const QSize& size, const QString& name, const QColor& colour);
void banner(QPainter& p, const QSize& size, const QColor& top, const QColor& bottom);
void riskChart(QPainter& p, const QSize& size, bool women);
// Left to right from the low end of the map to the high end.
void colourBar(QPainter& p, const QSize& size, const std::vector<QColor>& lowToHigh);
void gradient(QPainter& p, const QSize& size, const QColor& top, const QColor& bottom);

} // namespace pictures
