#pragma once

#include <QColor>

#include <array>

/// The 57 colours the live plots draw with, copied by value into each plot.
/// 0 and 1: curves of channels I and Q; 2-6: further plot colours; seven colour-map
/// groups of six (low end at g+5, high end at g) at 7 inferno, 13 magma, 19 viridis,
/// 25 grey, 37 hot, 43 parula, 49 pink, plus an unnamed group at 31; 55 cursor lines,
/// 56 cursor rubber band.
struct PlotPalette
{
    static constexpr int kSize = 57;

    static constexpr int kInferno = 7;
    static constexpr int kMagma = 13;
    static constexpr int kViridis = 19;
    static constexpr int kGrey = 25;
    static constexpr int kUnnamed = 31;
    static constexpr int kHot = 37;
    static constexpr int kParula = 43;
    static constexpr int kPink = 49;
    static constexpr int kCursor = 55;
    static constexpr int kRubberBand = 56;

    PlotPalette()
    {
        const QColor dark(27, 40, 58);
        colors = {
            QColor(Qt::red), QColor(Qt::green), QColor(Qt::black), QColor(Qt::black),
            QColor(240, 240, 240), QColor(240, 240, 240), dark,
            // inferno
            QColor(190, 190, 190), QColor(255, 239, 72), QColor(255, 162, 0),
            QColor(237, 0, 3), QColor(122, 0, 124), dark,
            // magma
            QColor(190, 190, 190), QColor(252, 243, 181), QColor(252, 140, 99),
            QColor(220, 72, 103), QColor(122, 0, 124), dark,
            // viridis
            QColor(190, 190, 190), QColor(233, 229, 32), QColor(86, 198, 102),
            QColor(53, 94, 140), QColor(71, 46, 124), dark,
            // grey
            QColor(255, 255, 255), QColor(250, 250, 250), QColor(185, 185, 185),
            QColor(120, 120, 120), QColor(60, 60, 60), dark,
            // unnamed group
            QColor(53, 211, 244), QColor(250, 250, 250), QColor(230, 230, 230),
            QColor(200, 200, 200), QColor(180, 180, 180), dark,
            // hot
            QColor(190, 190, 190), QColor(253, 250, 0), QColor(231, 177, 3),
            QColor(189, 45, 8), QColor(106, 23, 5), dark,
            // parula
            QColor(190, 190, 190), QColor(249, 240, 30), QColor(80, 209, 119),
            QColor(37, 161, 225), QColor(59, 33, 191), dark,
            // pink
            QColor(190, 190, 190), QColor(255, 255, 255), QColor(232, 232, 180),
            QColor(194, 126, 126), QColor(34, 44, 61), dark,
            QColor(Qt::green), QColor(Qt::gray)};
    }

    QColor& operator[](int index) { return colors.at(static_cast<size_t>(index)); }
    const QColor& operator[](int index) const { return colors.at(static_cast<size_t>(index)); }

    std::array<QColor, kSize> colors;
};
