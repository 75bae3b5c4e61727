#pragma once

#include <qwt_scale_draw.h>

/// Scale draw of the frequency axis: the axis counts Hz, the labels read in kHz.
class FreqScaler : public QwtScaleDraw
{
public:
    QwtText label(double valueHz) const override { return QwtScaleDraw::label(valueHz / 1000); }
};
