#pragma once

/// The channel argument of the live plots' sample slots: 0 the forward channel I,
/// 1 the reverse channel Q. One type serves all three plots.
enum WavePlotChannel : int { ChannelI = 0, ChannelQ = 1 };
using PointsPlotChannel = WavePlotChannel;
using SpectroPlotChannel = WavePlotChannel;
