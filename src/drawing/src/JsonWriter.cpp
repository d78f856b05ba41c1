/*
 * Turns shape and document values into ordered JSON in the forms that the reader expects: points
 * and sizes as two-number arrays, rects as [point, size] and transforms as objects. ordered_json
 * keeps keys in insertion order. Every number goes through number(), so one non-finite value stops
 * the whole write with a WriteFailure that names the owner and the field.
 */
#include "JsonWriter_p.h"

#include <cmath>

namespace limnery::detail {

void ValueWriter::fail(const char *field, const char *problem) const
{
    // Example message: "<type> shape <id>: rotation is not a finite number" for a shape, or
    // "drawing: ..." for the document's own values.
    const QString owner = m_shape ? QStringLiteral("%1 shape %2").arg(m_shape->type(), m_shape->id())
                                  : QStringLiteral("drawing");
    throw WriteFailure{QStringLiteral("%1: %2 %3").arg(owner, QString::fromUtf8(field), QString::fromUtf8(problem))};
}

OrderedJson ValueWriter::number(double value, const char *field) const
{
    if (!std::isfinite(value))
        fail(field, "is not a finite number");
    return value;
}

OrderedJson ValueWriter::point(QPointF point, const char *field) const
{
    // Both coordinates report under one field name, so a failure does not say which coordinate was
    // bad.
    return OrderedJson::array({number(point.x(), field), number(point.y(), field)});
}

OrderedJson ValueWriter::size(QSizeF size, const char *field) const
{
    return OrderedJson::array({number(size.width(), field), number(size.height(), field)});
}

OrderedJson ValueWriter::rect(const QRectF &rect, const char *field) const
{
    return OrderedJson::array({point(rect.topLeft(), field), size(rect.size(), field)});
}

OrderedJson ValueWriter::transform(const ShapeTransform &transform, const char *field) const
{
    OrderedJson object = OrderedJson::object();
    object["translation"] = point(transform.translation, field);
    object["rotation"] = number(transform.rotation, field);
    object["scale"] = number(transform.scale, field);
    return object;
}

OrderedJson ValueWriter::numbers(const std::vector<double> &values, const char *field) const
{
    OrderedJson array = OrderedJson::array();
    for (double value : values)
        array.push_back(number(value, field));
    return array;
}

OrderedJson ValueWriter::optionalColor(const std::optional<Color> &color)
{
    // An absent color becomes JSON null, which ObjectReader::optional on the reading side treats
    // as missing.
    return color ? ValueWriter::color(*color) : OrderedJson(nullptr);
}

void ValueWriter::writeStyle(OrderedJson &object, const ShapeTransform &transform, const LineStyle &style) const
{
    // Each key is left out at its default value. All three parts of a transform report under the
    // one field name "transform".
    if (!transform.isIdentity())
        object["transform"] = this->transform(transform, "transform");
    if (style.capStyle != lineCap::round)
        object["capStyle"] = style.capStyle;
    if (style.joinStyle != lineJoin::round)
        object["joinStyle"] = style.joinStyle;
    if (style.dashPhase)
        object["dashPhase"] = number(*style.dashPhase, "dashPhase");
    if (style.dashLengths)
        object["dashLengths"] = numbers(*style.dashLengths, "dashLengths");
}

} // namespace limnery::detail
