#pragma once

#include <QPainter>
#include <QRectF>

#include <functional>

/// One picture of the examination report, drawn when the page is: it is given the box it gets
/// on the page (in the page's device pixels) and draws itself there, laid out for that box, so
/// that it keeps its proportions and its text prints at its own point size. An empty picture
/// draws nothing.
using ReportPicture = std::function<void(QPainter& painter, const QRectF& box)>;
