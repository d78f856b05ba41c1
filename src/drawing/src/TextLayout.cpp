#include "limnery/TextLayout.h"

#include "limnery/FontResolver.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace limnery {

namespace {

// QFixed, which the layout works in, holds about 8.4 million units.
constexpr double maxLayoutExtent = 8.0e6;
// A line whose bottom passes the box by less than this still counts as inside.
constexpr double fitTolerance = 0.5;

// Resolves fonts at 72 dpi, so that one point is one drawing unit whatever
// the DPI of the screen or of the image painted into.
class ReferenceDevice final : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 353;
        case PdmDepth:
            return 32;
        default:
            return 0;
        }
    }
};

/**
 * The tab stop distance to give a layout of `font` on `device` for stops
 * `distance` units apart. The layout scales the distance it is given by the
 * font's resolution over the screen's, which would make the drawn stops
 * differ from screen to screen and from the editor's: that scale is measured
 * on one tab and taken back out.
 */
double tabStopSetting(const QFont &font, const QPaintDevice *device, QTextOption option, double distance)
{
    constexpr double probe = 1000;
    option.setTabStopDistance(probe);
    QTextLayout tab(QString(QLatin1Char('\t')), font, device);
    tab.setTextOption(option);
    tab.beginLayout();
    QTextLine line = tab.createLine();
    line.setLineWidth(maxLayoutExtent);
    tab.endLayout();
    const double stop = line.cursorToX(1);
    return stop > 0 ? distance * probe / stop : distance;
}

QString withLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

struct TextLayout::Private
{
    std::optional<QTextLayout> layout;
    QSizeF size;
};

TextLayout::TextLayout(const QString &text, const QString &fontName, double fontSize, double width)
    : d(std::make_unique<Private>())
{
    if (!FontResolver::isAvailable() || !(fontSize > 0) || !std::isfinite(fontSize))
        return;
    const ReferenceDevice device;
    const QFont font = FontResolver::font(fontName, fontSize);
    d->layout.emplace(withLineSeparators(text), font, &device);
    QTextLayout &layout = *d->layout;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    if (text.contains(QLatin1Char('\t')))
        option.setTabStopDistance(tabStopSetting(font, &device, option, tabStopDistance));
    layout.setTextOption(option);

    const double lineWidth = std::isfinite(width) ? std::clamp(width, 0.0, maxLayoutExtent) : maxLayoutExtent;
    double y = 0;
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    d->size = QSizeF(widest, y);
}

TextLayout::~TextLayout() = default;

QSizeF TextLayout::size() const
{
    return d->size;
}

int TextLayout::lineCount() const
{
    return d->layout ? d->layout->lineCount() : 0;
}

QStringList TextLayout::lines() const
{
    QStringList lines;
    if (!d->layout)
        return lines;
    const QString &text = d->layout->text();
    for (int i = 0; i < d->layout->lineCount(); ++i) {
        const QTextLine line = d->layout->lineAt(i);
        QString shown = text.mid(line.textStart(), line.textLength());
        if (shown.endsWith(QChar::LineSeparator))
            shown.chop(1);
        lines.append(shown);
    }
    return lines;
}

void TextLayout::draw(QPainter &painter, QPointF topLeft, double maxHeight, const Color &color) const
{
    if (!d->layout)
        return;
    painter.setPen(color.toQColor());
    for (int i = 0; i < d->layout->lineCount(); ++i) {
        const QTextLine line = d->layout->lineAt(i);
        if (line.y() + line.height() > maxHeight + fitTolerance)
            break;
        line.draw(&painter, topLeft);
    }
}

} // namespace limnery
