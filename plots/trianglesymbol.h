#pragma once

#include <QColor>
#include <QSize>

#include <qwt_symbol.h>

/// The triangle of result markers, its tip pinned on the marker's position.
class TriangleSymbol : public QwtSymbol
{
public:
    TriangleSymbol(QSize size, QColor colour, bool pointUp);
};
