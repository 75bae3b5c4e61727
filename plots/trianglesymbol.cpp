#include "plots/trianglesymbol.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>

TriangleSymbol::TriangleSymbol(QSize size, QColor colour, bool pointUp)
    : QwtSymbol(QwtSymbol::NoSymbol)
{
    setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    setBrush(QBrush(colour, Qt::SolidPattern));
    // Screen y grows downwards: a base below the tip (d = +1) points the triangle up.
    const double d = pointUp ? 1.0 : -1.0;
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(-0.5, d);
    path.lineTo(0.5, d);
    path.lineTo(0, 0);
    setPath(path);
    setPinPoint(QPointF(0, 0), true);
    setSize(size);
}
