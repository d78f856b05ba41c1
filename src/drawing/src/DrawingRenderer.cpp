#include "limnery/DrawingRenderer.h"

#include "limnery/Drawing.h"

#include <QPainter>

#include <cmath>

namespace limnery {

namespace {

// Refuse images beyond 2^28 pixels (1 GiB); a stored size is not checked on
// reading, and an image that cannot be made is simply no image.
constexpr double maxPixelCount = double(1 << 28);

bool hasArea(QSizeF size)
{
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
}

double effectiveScale(double scale)
{
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

std::optional<QImage> makeImage(QSizeF size, double scale)
{
    if (!hasArea(size))
        return std::nullopt;
    const double width = std::ceil(size.width() * scale);
    const double height = std::ceil(size.height() * scale);
    if (!(width >= 1 && height >= 1) || width * height > maxPixelCount)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

void drawShapes(QPainter &painter, const Drawing &drawing, QSizeF targetSize)
{
    const QSizeF size = drawing.size();
    if (!hasArea(size) || !hasArea(targetSize))
        return;
    painter.save();
    painter.scale(targetSize.width() / size.width(), targetSize.height() / size.height());
    for (const ShapePtr &shape : drawing.shapes())
        shape->render(painter);
    painter.restore();
}

std::optional<QImage> render(const Drawing &drawing, std::optional<QSizeF> size, double scale)
{
    if (!hasArea(drawing.size()))
        return std::nullopt;
    const QSizeF target = size.value_or(drawing.size());
    std::optional<QImage> image = makeImage(target, effectiveScale(scale));
    if (!image)
        return std::nullopt;
    QPainter painter(&*image);
    drawShapes(painter, drawing, target);
    painter.end();
    return image;
}

std::optional<QImage> renderOver(const Drawing &drawing, const QImage &image, double scale)
{
    if (image.isNull())
        return render(drawing, std::nullopt, scale);
    if (!hasArea(drawing.size()))
        return std::nullopt;
    const QSizeF target = image.deviceIndependentSize();
    const std::optional<QImage> shapes = render(drawing, target, scale);
    if (!shapes)
        return std::nullopt;
    std::optional<QImage> result = makeImage(target, effectiveScale(scale));
    if (!result)
        return std::nullopt;
    QPainter painter(&*result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(QPointF(0, 0), target), image);
    painter.drawImage(QPointF(0, 0), *shapes);
    painter.end();
    return result;
}

} // namespace limnery
