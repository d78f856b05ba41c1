#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

namespace plumbrook::signature {

/** One pen stroke of the draw tab, in the pad's coordinates. */
using Stroke = QList<QPointF>;

/** How the draw tab's ink looks: its width in pad units and its colour. */
inline constexpr qreal penWidth = 3.0;
inline constexpr QRgb inkColor = 0xFF141428;

/** The smallest rectangle holding every pixel that is not fully transparent; empty when none. */
QRect inkBounds(const QImage &image);

/** `image` cropped to its ink with `margin` pixels of transparency around it; null without ink. */
QImage croppedToInk(const QImage &image, int margin = 4);

/** The strokes drawn at `scale` pixels per pad unit on transparency, cropped to the ink. */
QImage renderStrokes(const QList<Stroke> &strokes, qreal scale);

/** `name` written in `font` on transparency, cropped to the ink; null for a blank name. */
QImage renderTypedName(const QString &name, const QFont &font);

/**
 * A picture of a signature as ink on transparency: light paper becomes transparent, darker
 * pixels keep their colour, and the result is cropped to what is left. Null when nothing is left.
 */
QImage inkFromPicture(const QImage &picture);

} // namespace plumbrook::signature
