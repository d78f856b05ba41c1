/*
 * Stamps "Page N" footers into a printed PDF with qpdf. The document is parsed from memory, and
 * every page after the first gets a font resource plus a footer content stream placed from
 * Helvetica's standard metrics. The result is written back through a pipeline that appends to a
 * single byte array, and any qpdf exception turns into an empty result.
 */
#include "report/printing/ReportFooters.h"

#include "report/record/ReportLogging.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <exception>

namespace plumbrook::report {

namespace {

constexpr double footerFontSize = 12.0;
constexpr double footerRightInset = 32.0;
constexpr double footerBottomInset = 20.0;
// Helvetica's descender, per 1000 units: the text's box bottom lies this far below its baseline.
constexpr double helveticaDescent = 207.0;

// Advance widths of Helvetica's printable ASCII (32…126), per 1000 units (the standard AFM).
constexpr std::array<int, 95> helveticaWidths = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778,
    722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278,
    278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 584, 334, 584,
};

// Fixed two decimals, so 22.484 becomes "22.48"; PDF number operands take no exponent form.
std::string number(double value)
{
    return QByteArray::number(value, 'f', 2).toStdString();
}

/**
 * The written document, appended to one array grown ahead to the document's size: qpdf's own
 * memory output gathers it in pieces and copies them, which took over a quarter of a second for
 * a report of sharp pictures (15 MB).
 */
class ByteArrayPipeline : public Pipeline
{
public:
    // Holds a reference, so the array must outlive the writer; the reserve avoids regrowth for
    // output up to the reserved size.
    ByteArrayPipeline(QByteArray &output, qsizetype expectedSize)
        : Pipeline("report", nullptr)
        , m_output(output)
    {
        m_output.reserve(expectedSize);
    }

    void write(unsigned char const *data, size_t length) override
    {
        m_output.append(reinterpret_cast<const char *>(data), qsizetype(length));
    }
    // Nothing to flush, since each write already landed in the array.
    void finish() override {}

private:
    QByteArray &m_output;
};

} // namespace

// Index 0 gives none, so the second page (index 1) reads "Page 1".
std::optional<QString> footerText(int pageIndex)
{
    if (pageIndex <= 0)
        return std::nullopt;
    return QStringLiteral("Page %1").arg(pageIndex);
}

double helveticaTextWidth(const QByteArray &text, double fontSize)
{
    double units = 0;
    for (const char c : text) {
        const int code = static_cast<unsigned char>(c);
        // Bytes outside printable ASCII count a fixed 556 units.
        units += code >= 32 && code <= 126 ? helveticaWidths[size_t(code - 32)] : 556;
    }
    // Units are thousandths of the font size: 3000 units at 12 points give 36 points.
    return units * fontSize / 1000.0;
}

std::optional<QByteArray> stampPageFooters(const QByteArray &pdf)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("report.pdf", pdf.constData(), size_t(pdf.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
        // One indirect font object is shared by every stamped page.
        QPDFObjectHandle font = document.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));

        // Starting at 1 skips the first page, matching footerText's none for index 0.
        for (size_t i = 1; i < pages.size(); ++i) {
            QPDFPageObjectHelper &page = pages[i];
            QPDFObjectHandle pageObject = page.getObjectHandle();
            // The true asks qpdf to copy resources inherited from a parent onto this page, so the
            // changes below stay on this page.
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                pageObject.replaceKey("/Resources", resources);
            }
            QPDFObjectHandle fonts = resources.getKey("/Font");
            if (!fonts.isDictionary()) {
                fonts = QPDFObjectHandle::newDictionary();
            } else {
                // The page gets its own copy of its font dictionary, so a dictionary that other
                // pages also refer to does not gain this font.
                fonts = fonts.shallowCopy();
            }
            int suffix = 1;
            // A name not already in this page's resources, so no font the page already uses is
            // overwritten.
            const std::string fontName = resources.getUniqueResourceName("/PlumbrookFooter", suffix);
            fonts.replaceKey(fontName, font);
            resources.replaceKey("/Font", fonts);

            const QPDFObjectHandle::Rectangle box = page.getMediaBox(true).getArrayAsRectangle();
            const QByteArray text = footerText(int(i))->toLatin1();
            const double width = helveticaTextWidth(text, footerFontSize);
            // Right-aligned: with a page box ending at 595 and a 38-point text, x = 595 − 32 − 38
            // = 525.
            const double x = box.urx - footerRightInset - width;
            // Raising the baseline by the descender puts the text's bottom, not its baseline, 20
            // points up: 20 + 207 × 12 / 1000 = 22.484.
            const double baseline = box.lly + footerBottomInset + helveticaDescent * footerFontSize / 1000.0;
            // The leading Q closes the q prepended before the page's content. The footer then runs
            // in its own q…Q, with 0 g for black fill and a text matrix that only translates;
            // "Page N" holds no parentheses or backslashes, so it needs no escaping.
            const std::string footer = "Q\nq BT " + fontName + " " + number(footerFontSize) + " Tf 0 g 1 0 0 1 "
                + number(x) + " " + number(baseline) + " Tm (" + text.toStdString() + ") Tj ET Q\n";
            // The page's own content is wrapped so whatever state it leaves cannot move the footer.
            page.addPageContents(QPDFObjectHandle::newStream(&document, std::string("q\n")), true);
            page.addPageContents(QPDFObjectHandle::newStream(&document, footer), false);
        }

        QByteArray stamped;
        // Reserved at the input size plus 64 KiB, since the stamped output is the input with a
        // little added.
        ByteArrayPipeline output(stamped, pdf.size() + 64 * 1024);
        QPDFWriter writer(document);
        writer.setOutputPipeline(&output);
        writer.write();
        return stamped;
    } catch (const std::exception &error) {
        qCWarning(lcReport) << "Could not stamp the page footers:" << error.what();
        return std::nullopt;
    }
}

} // namespace plumbrook::report
