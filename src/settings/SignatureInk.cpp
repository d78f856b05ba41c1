/*
 * Turns the signature sheet's three inputs (pen strokes, a typed name and a photographed picture)
 * into ink on a transparent 32-bit image cropped tightly to what was drawn. Each producer paints
 * onto, or filters, a canvas and ends in croppedToInk. croppedToInk asks inkBounds for the
 * smallest rectangle of pixels with any alpha, then copies just that rectangle into a fresh
 * transparent canvas with a margin around it. The functions keep no state between calls. A null
 * image comes back whenever no ink is left.
 */
#include "settings/SignatureInk.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace plumbrook::signature {

namespace {

// Pixels at least this light count as paper.
constexpr int paperLightness = 215;

// The canvas starts fully transparent, so every pixel that no stroke or glyph touches keeps alpha
// 0; inkBounds depends on that to tell ink from background.
QImage transparentCanvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QRect inkBounds(const QImage &source)
{
    if (source.isNull())
        return {};
    // Only the two 32-bit alpha formats can be read as one QRgb per pixel by the scan-line cast
    // below, so any other format is converted first; alpha 0 means fully transparent in both.
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32);
    // The bounds start inverted, with left past the right edge and right before the left, so the
    // first inked pixel sets all four; if right is still -1 after the scan, no pixel had any
    // alpha.
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Any alpha above zero counts as ink, so even a faint antialiased edge pixel widens
            // the bounds.
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // The two-corner QRect constructor is inclusive: a single ink pixel at (5,7) gives a 1x1
    // rectangle at (5,7).
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage croppedToInk(const QImage &image, int margin)
{
    const QRect ink = inkBounds(image);
    if (ink.isEmpty())
        return {};
    // With the default margin 4 and ink at (10,20) sized 30x5, the grown rectangle starts at
    // (6,16) and is 38x13.
    const QRect grown = ink.adjusted(-margin, -margin, margin, margin);
    QImage result = transparentCanvas(grown.size());
    QPainter painter(&result);
    // Source mode copies the ink's pixels, partial alpha included, exactly as they are, instead of
    // blending them over the canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Only the ink rectangle of the source is drawn, at the margin's offset in the new canvas; in
    // the example above that offset is (10,20) minus (6,16), which is (4,4).
    painter.drawImage(ink.topLeft() - grown.topLeft(), image, ink);
    painter.end();
    return result;
}

QImage renderStrokes(const QList<Stroke> &strokes, qreal scale)
{
    // A QRectF of zero size is null, and uniting with a null rectangle leaves the other unchanged,
    // so each point is given a tiny size to make it count in the bounds.
    QRectF bounds;
    for (const Stroke &stroke : strokes) {
        for (const QPointF &point : stroke)
            bounds |= QRectF(point, QSizeF(0.001, 0.001));
    }
    // No strokes, or only empty ones, leave the bounds null and yield a null image rather than a
    // zero-sized canvas.
    if (bounds.isNull())
        return {};
    // The padding is a whole pen width on each side, more than the half-width the pen reaches past
    // a line's centre, so round caps and joins are never clipped.
    const qreal pad = penWidth;
    bounds.adjust(-pad, -pad, pad, pad);
    // One stroke from (0,0) to (100,20) at scale 2 gives padded bounds of about 106.001 by 26.001
    // pad units, hence a canvas of ceil(212.002) by ceil(52.002), which is 213x53 pixels.
    const QSize size(int(std::ceil(bounds.width() * scale)), int(std::ceil(bounds.height() * scale)));
    QImage image = transparentCanvas(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling and then translating makes the points shift in pad units before they are scaled, so
    // the padded top-left lands on pixel (0,0).
    painter.scale(scale, scale);
    painter.translate(-bounds.topLeft());
    QPen pen{QColor::fromRgba(inkColor)};
    pen.setWidthF(penWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    for (const Stroke &stroke : strokes) {
        // A path that holds only its start point has no segment to stroke; drawPoint with this
        // round-capped pen paints a disc one pen width across instead.
        if (stroke.size() == 1) {
            // A tap leaves a dot.
            painter.drawPoint(stroke.constFirst());
            continue;
        }
        // Each stroke becomes one path, so the round join style applies between its segments
        // rather than each segment being drawn on its own.
        QPainterPath path(stroke.constFirst());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke.at(i));
        painter.drawPath(path);
    }
    painter.end();
    // The padding is generous, so cropping trims what the pen did not reach and leaves
    // croppedToInk's default 4-pixel margin.
    return croppedToInk(image);
}

QImage renderTypedName(const QString &name, const QFont &font)
{
    // A name that is empty or only whitespace gets no canvas at all.
    if (name.trimmed().isEmpty())
        return {};
    const QFontMetricsF metrics(font);
    // Script capitals reach past the advance width: leave room on every side.
    const qreal slack = metrics.height();
    // With an advance of 300 and a height of 40, the slack is 40 and the canvas is 380x80: 40
    // pixels spare left and right, about 20 above and below the text.
    const QSizeF size(metrics.horizontalAdvance(name) + 2 * slack, metrics.height() + slack);
    QImage image = transparentCanvas(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(inkColor));
    // drawText with a point takes it as the left end of the baseline, so the ascent is added to
    // place the top of the line half a slack down.
    painter.drawText(QPointF(slack, slack / 2 + metrics.ascent()), name);
    painter.end();
    return croppedToInk(image);
}

QImage inkFromPicture(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // Converting to non-premultiplied ARGB32 lets qGray read each pixel's real colour even when it
    // is partly transparent.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // qGray weights red, green and blue about 11:16:5; a gray of 215 or more becomes
            // transparent, so (230,230,230) is cleared while (200,200,200) is kept with its own
            // colour and alpha.
            if (qGray(pixel) >= paperLightness)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return croppedToInk(image);
}

} // namespace plumbrook::signature
