#pragma once

#include "limnery/Color.h"
#include "limnery/LineStyle.h"
#include "limnery/Shape.h"
#include "limnery/ShapeTransform.h"

#include <nlohmann/json.hpp>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace limnery::detail {

using OrderedJson = nlohmann::ordered_json;

/** Thrown inside a write and caught by the document writer; never leaves the engine. */
struct WriteFailure
{
    QString message;
};

/**
 * Builds the JSON values of one shape (or of the document). A number that is
 * not finite is refused: JSON has no form for it, and a file holding one in
 * its place could not be read back.
 */
class ValueWriter
{
public:
    /** The shape written (named in a failure), or none for the document's own values. */
    explicit ValueWriter(const Shape *shape = nullptr) : m_shape(shape) {}

    OrderedJson number(double value, const char *field) const;
    OrderedJson point(QPointF point, const char *field) const;
    OrderedJson size(QSizeF size, const char *field) const;
    OrderedJson rect(const QRectF &rect, const char *field) const;
    OrderedJson transform(const ShapeTransform &transform, const char *field) const;
    OrderedJson numbers(const std::vector<double> &values, const char *field) const;
    static OrderedJson string(const QString &text) { return text.toStdString(); }
    static OrderedJson color(const Color &color) { return color.hexString().toStdString(); }
    static OrderedJson optionalColor(const std::optional<Color> &color);

    /** "transform" (when not the identity), "capStyle" and "joinStyle" (when not round), the dash (when set). */
    void writeStyle(OrderedJson &object, const ShapeTransform &transform, const LineStyle &style) const;

    [[noreturn]] void fail(const char *field, const char *problem) const;

private:
    const Shape *m_shape;
};

} // namespace limnery::detail
