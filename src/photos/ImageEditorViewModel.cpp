/*
 * Drives the annotation editor from QML. It reads the stored drawing's bytes on a worker thread
 * and sets up the canvas with tools and remembered colours and width. It installs the drawing once
 * both the read has finished and the canvas is set up, in whichever order those arrive. The
 * installed drawing, in its saved form, is the baseline that hasUnsavedChanges compares against. A
 * drawing that fails to read makes the editor read-only, which blocks saving, clearing and
 * unsaved-change reports. Saving steps through SaveStart and Saving, emits saveDrawing with the
 * JSON or a null value, then asks to close.
 */
#include "photos/ImageEditorViewModel.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "foundation/wiring/AppContainer.h"
#include "photos/AnnotatedRendering.h"
#include "platform/keyvalue/KeyValueStore.h"

#include <LimneryView.h>

#include <QFile>
#include <QFileInfo>
#include <QQmlExtensionPlugin>
#include <QTimer>
#include <QtConcurrent>

#include <cmath>

// The editor's view hosts the canvas: whoever loads this module's QML gets its module too.
Q_IMPORT_QML_PLUGIN(LimneryPlugin)

namespace plumbrook {

using limnery::quick::LimneryView;

namespace {

// One palette slot; a greyScale slot has no colour code, so picking it removes the stored setting
// instead of writing one.
struct PaletteEntry
{
    QColor color;
    /** Stored as grey levels on the platform, so they have no colour code. */
    bool greyScale = false;
};

// The order is the one annotationColors documents; the invalid QColor at index 10 is the "none"
// entry that noColorIndex names.
const QList<PaletteEntry> &palette()
{
    static const QList<PaletteEntry> entries = {
        {QColor::fromRgbF(1, 0, 0), false},      {QColor::fromRgbF(0, 0, 0), true},
        {QColor::fromRgbF(1, 1, 1), true},       {QColor::fromRgbF(1, 0.5f, 0), false},
        {QColor::fromRgbF(1, 1, 0), false},      {QColor::fromRgbF(0, 1, 0), false},
        {QColor::fromRgbF(0, 0, 1), false},      {QColor::fromRgbF(0.5f, 0, 0.5f), false},
        {QColor::fromRgbF(0.6f, 0.4f, 0.2f), false}, {QColor::fromRgbF(0.5f, 0.5f, 0.5f), true},
        {QColor(), false},
    };
    return entries;
}

// Example: 0.5 × 255 = 127.5, which rounds to 128, written "80" by colorCode.
int component(double value)
{
    // Multiplied in double precision, narrowed to single, rounded half away from zero.
    return int(std::lround(float(value * 255.0)));
}

} // namespace

// Uses the shared key-value store and file utility.
ImageEditorViewModel::ImageEditorViewModel(QObject *parent)
    : ImageEditorViewModel(KeyValueStore::standard(), AppContainer::shared().fileUtility(), parent)
{
}

ImageEditorViewModel::ImageEditorViewModel(KeyValueStore &settings, const FileUtility &files, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_files(files)
{
    // The watcher reports on the thread that owns it, so loadFinished runs on this object's thread
    // with the worker's result.
    connect(&m_loading, &QFutureWatcher<Loaded>::finished, this, [this] { loadFinished(m_loading.result()); });
}

ImageEditorViewModel::~ImageEditorViewModel()
{
    // Blocks until a pending read ends, so the watcher is not destroyed while its future still
    // runs.
    m_loading.waitForFinished();
}

void ImageEditorViewModel::setImageModel(const QVariant &record)
{
    setImageModel(record.value<ImageListItemModel>());
}

void ImageEditorViewModel::setImageModel(const ImageListItemModel &record)
{
    // An equal record changes nothing and emits no signal.
    if (record == m_imageModel)
        return;
    m_imageModel = record;
    Q_EMIT imageModelChanged();
}

void ImageEditorViewModel::setCanvas(LimneryView *canvas)
{
    if (canvas == m_canvas)
        return;
    m_canvas = canvas;
    Q_EMIT canvasChanged();
    // Clearing the canvas only notifies; the connections and setup below need a live view.
    if (!m_canvas)
        return;
    // Keeps the index in step with widths set on the canvas itself. A width outside the list (say
    // 4) gives indexOf −1, which is clamped to 0, the 3-point entry.
    connect(m_canvas, &LimneryView::strokeWidthChanged, this, [this] {
        const QList<double> widths = strokeWidths();
        const int index = int(widths.indexOf(m_canvas->strokeWidth()));
        if (index != m_strokeWidthIndex) {
            m_strokeWidthIndex = std::max(0, index);
            Q_EMIT strokeWidthIndexChanged();
        }
    });
    // Tapping the selected shape opens text for typing, and deselects any other kind of shape.
    connect(m_canvas, &LimneryView::selectedShapeTapped, this, [this](bool isText) {
        if (isText)
            m_canvas->editSelectedText();
        else
            m_canvas->clearSelection();
    });
    connect(m_canvas, &LimneryView::tappedOutsideText, this, [this] { m_canvas->selectTool(QStringLiteral("Selection")); });
    // setUpCanvas runs once; a second canvas only gets the connections.
    setUpCanvas();
}

QList<QColor> ImageEditorViewModel::annotationColors()
{
    QList<QColor> colors;
    for (const PaletteEntry &entry : palette())
        colors.append(entry.color);
    return colors;
}

std::optional<QString> ImageEditorViewModel::colorCode(int paletteIndex)
{
    // Out-of-range indices and grey-scale entries have no code; the invalid "none" entry also
    // yields none through the colour overload.
    if (paletteIndex < 0 || paletteIndex >= palette().size())
        return std::nullopt;
    const PaletteEntry &entry = palette().at(paletteIndex);
    if (entry.greyScale)
        return std::nullopt;
    return colorCode(entry.color);
}

std::optional<QString> ImageEditorViewModel::colorCode(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    float r, g, b, a;
    color.getRgbF(&r, &g, &b, &a);
    // Example: opaque red gives components 255, 0, 0, 255, written "FF0000FF"; an invalid colour
    // gives none.
    return QStringLiteral("%1%2%3%4")
        .arg(component(r), 2, 16, QLatin1Char('0'))
        .arg(component(g), 2, 16, QLatin1Char('0'))
        .arg(component(b), 2, 16, QLatin1Char('0'))
        .arg(component(a), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<QColor> ImageEditorViewModel::parseColorCode(const QString &text)
{
    // Spaces are trimmed, case folded and one leading '#' dropped, so " #ff8000 " is read as
    // "FF8000", the value 0xFF8000, giving colour (255, 128, 0).
    QString code = text.trimmed().toUpper();
    if (code.startsWith(QLatin1Char('#')))
        code.remove(0, 1);
    if (code.size() != 6 && code.size() != 8)
        return std::nullopt;
    // The leading hexadecimal digits only, as a scanner reads them.
    quint64 value = 0;
    // Reading stops at the first character that is not a hexadecimal digit, keeping the digits
    // read so far. "12ZZZZ" has value 0x12 and gives colour (0, 0, 18).
    for (const QChar c : code) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c);
        if (digit < 0)
            break;
        value = value * 16 + quint64(digit);
    }
    // Eight digits are RRGGBBAA, the layout colorCode writes; six digits leave alpha at its
    // default.
    if (code.size() == 8)
        return QColor(int((value >> 24) & 0xff), int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

void ImageEditorViewModel::load()
{
    // Repeated calls while a read is running or after loading succeeded do nothing.
    if (m_loading.isRunning() || m_loaded)
        return;
    // From the first opening on, stored drawings are read strictly everywhere.
    setStrictShapeDecoding(true);
    // Strict reading is switched on even when there is no location, so it holds from the first
    // call on.
    if (!m_imageModel.location)
        return; // Nothing to annotate: the spinner stays.
    const QString photoPath = m_imageModel.location->toLocalFile();
    const QString annotationPath =
        m_files.annotationPath(FileUtility::baseName(QFileInfo(photoPath).fileName()));
    // The worker captures only the two paths and never touches this object.
    m_loading.setFuture(QtConcurrent::run([photoPath, annotationPath] {
        Loaded loaded;
        // An empty path counts as no photograph.
        loaded.photoExists = !photoPath.isEmpty() && QFileInfo(photoPath).isFile();
        // No annotation file is not an error: the editor opens with an empty, editable canvas.
        if (!QFileInfo::exists(annotationPath))
            return loaded;
        QFile file(annotationPath);
        if (!file.open(QIODevice::ReadOnly)) {
            loaded.unreadable = true;
            return loaded;
        }
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            loaded.unreadable = true;
            return loaded;
        }
        // Read strictly once, when it is installed in the canvas.
        loaded.annotation = std::move(bytes);
        return loaded;
    }));
}

void ImageEditorViewModel::loadFinished(const Loaded &loaded)
{
    // m_loaded stays false, so installDrawing never runs and canSave stays false.
    if (!loaded.photoExists)
        return; // A photograph that cannot be read leaves the spinner.
    m_annotationData = loaded.annotation;
    m_photoUrl = *m_imageModel.location;
    m_loaded = true;
    // An unreadable file still completes loading, but read-only with a notice.
    if (loaded.unreadable)
        markUnreadable();
    Q_EMIT loadedChanged();
    // Installs now if the canvas is already set up; otherwise setUpCanvas does it later.
    installDrawing();
}

void ImageEditorViewModel::markUnreadable()
{
    // Read-only makes canSave and hasUnsavedChanges false and turns clearDrawings into a no-op.
    m_readOnly = true;
    m_notice = QStringLiteral("The stored drawing could not be read. It is kept as it is and cannot be saved over.");
    qCWarning(lcImages) << "The stored drawing of" << m_imageModel.idText() << "does not read; not saving over it";
    Q_EMIT loadedChanged();
}

void ImageEditorViewModel::setUpCanvas()
{
    if (!m_canvas || m_canvasReady)
        return;
    m_canvasReady = true;
    // The canvas first gets the defaults (rectangle tool, red stroke, no fill, the indexed width),
    // and restoreSettings then overrides what the store remembers.
    m_canvas->selectTool(QStringLiteral("Rectangle"));
    m_canvas->setStrokeColor(palette().first().color);
    m_canvas->clearFillColor();
    m_canvas->setStrokeWidth(strokeWidths().at(m_strokeWidthIndex));
    m_canvas->setFontName(QStringLiteral("Marker Felt"));
    restoreSettings();
    installDrawing();
}

void ImageEditorViewModel::restoreSettings()
{
    // A missing or unparsable stroke code falls back to red. A missing fill falls back to
    // transparent black, not to "no fill".
    const auto stroke = keyValueAs<QString>(m_settings, QLatin1String(strokeColorKey));
    const auto strokeColor = stroke ? parseColorCode(*stroke) : std::nullopt;
    m_canvas->setStrokeColor(strokeColor.value_or(palette().first().color));

    const auto fill = keyValueAs<QString>(m_settings, QLatin1String(fillColorKey));
    const auto fillColor = fill ? parseColorCode(*fill) : std::nullopt;
    m_canvas->setFillColor(fillColor.value_or(QColor(0, 0, 0, 0)));

    // A stored width that is not in the list maps to index 0.
    if (const auto width = storedStrokeWidth())
        m_strokeWidthIndex = std::max(0, int(strokeWidths().indexOf(*width)));
    m_canvas->setStrokeWidth(strokeWidths().at(m_strokeWidthIndex));
    Q_EMIT strokeWidthIndexChanged();
}

std::optional<double> ImageEditorViewModel::storedStrokeWidth() const
{
    const QString key = QLatin1String(strokeWidthKey);
    // A width stored as a number is used first; text such as "5" reads as 5.0, and text that is
    // not a number gives none.
    if (const auto width = m_settings.doubleValue(key))
        return width;
    // Earlier versions stored the width as text.
    if (const auto text = m_settings.stringValue(key)) {
        bool ok = false;
        const double width = text->toDouble(&ok);
        if (ok)
            return width;
    }
    return std::nullopt;
}

void ImageEditorViewModel::installDrawing()
{
    // Every precondition must hold and the install happens only once, so whichever of loadFinished
    // and setUpCanvas comes second performs it.
    if (!m_canvas || !m_canvasReady || !m_loaded || m_installed)
        return;
    if (m_annotationData && !m_canvas->loadDrawing(*m_annotationData, true)) {
        // A document that fails a strict read is never saved over.
        markUnreadable();
    }
    // The baseline is taken from the canvas's own JSON after loading, not from the file's bytes,
    // so re-encoding an unchanged drawing does not count as a change.
    m_installedDrawing = savedForm();
    m_installed = true;
    Q_EMIT canSaveChanged();
}

std::optional<QByteArray> ImageEditorViewModel::savedForm() const
{
    // No shapes is none, so an empty canvas matches the baseline of an empty or absent stored
    // drawing.
    if (!m_canvas || !m_canvas->hasShapes())
        return std::nullopt;
    return m_canvas->drawingJson();
}

bool ImageEditorViewModel::hasUnsavedChanges() const
{
    // Nothing can be saved before the stored drawing is in, nor over one that did not read.
    if (!m_canvas || !m_installed || m_readOnly)
        return false;
    return savedForm() != m_installedDrawing;
}

void ImageEditorViewModel::cycleStrokeWidth()
{
    if (!m_canvas)
        return;
    // Wraps around: from index 4 (width 12) it goes back to index 0 (width 3).
    m_strokeWidthIndex = (m_strokeWidthIndex + 1) % int(strokeWidths().size());
    const double width = strokeWidths().at(m_strokeWidthIndex);
    m_canvas->setStrokeWidth(width);
    // Stored as a number, the form storedStrokeWidth reads first.
    m_settings.set(QLatin1String(strokeWidthKey), width);
    Q_EMIT strokeWidthIndexChanged();
}

void ImageEditorViewModel::colorPicked(int paletteIndex, const QString &identifier)
{
    if (!m_canvas || paletteIndex < 0 || paletteIndex >= palette().size())
        return;
    // The identifier is both the settings key and the choice of canvas colour. A grey or "none"
    // pick removes the key, so the next opening restores the default. Other identifiers only touch
    // the store.
    if (const auto code = colorCode(paletteIndex))
        m_settings.set(identifier, *code);
    else
        m_settings.remove(identifier);
    const QColor color = palette().at(paletteIndex).color;
    if (identifier == QLatin1String(strokeColorKey)) {
        if (color.isValid())
            m_canvas->setStrokeColor(color);
        else
            m_canvas->clearStrokeColor();
    } else if (identifier == QLatin1String(fillColorKey)) {
        if (color.isValid())
            m_canvas->setFillColor(color);
        else
            m_canvas->clearFillColor();
    }
}

void ImageEditorViewModel::toolPicked(const QString &toolName)
{
    if (m_canvas)
        m_canvas->selectTool(toolName);
}

void ImageEditorViewModel::clearDrawings()
{
    // Read-only editors keep the canvas as it is.
    if (!m_canvas || m_readOnly)
        return;
    qCInfo(lcImages).noquote() << "Clearing drawings...";
    // The redo stack is cleared before the drawing is replaced.
    m_canvas->clearRedoStack();
    m_canvas->newDrawing();
}

bool ImageEditorViewModel::endTextEditing()
{
    // False when no text was being typed, and the tool is then left as it is.
    if (!m_canvas || !m_canvas->endTextEditing())
        return false;
    m_canvas->selectTool(QStringLiteral("Selection"));
    return true;
}

void ImageEditorViewModel::requestSave()
{
    // canSave needs the Loading state, so a second request while saving is ignored.
    if (!canSave())
        return;
    setSaveState(EditingState::SaveStart);
    // The Saving step runs on a later event-loop pass, after SaveStart has been signalled.
    QTimer::singleShot(0, this, [this] {
        setSaveState(EditingState::Saving);
        QVariant data;
        if (m_canvas && m_canvas->hasShapes()) {
            const QByteArray json = m_canvas->drawingJson();
            // An empty JSON means the drawing could not be written. The state returns to Loading,
            // no signal or close follows, and Save can be tried again.
            if (json.isEmpty()) {
                // The drawing cannot be written: keep what is stored rather than deleting it.
                qCWarning(lcImages) << "The drawing could not be written; the stored one is kept";
                setSaveState(EditingState::Loading);
                return;
            }
            // Without shapes data stays a null QVariant, which is what saveDrawing hands on for an
            // empty drawing.
            data = json;
        }
        Q_EMIT saveDrawing(data);
        // The close request is posted for a further pass, after saveDrawing has been emitted.
        QTimer::singleShot(0, this, &ImageEditorViewModel::closeRequested);
    });
}

void ImageEditorViewModel::setSaveState(EditingState state)
{
    if (state == m_save)
        return;
    m_save = state;
    // canSave depends on the state, so both signals go out on each change; after a successful save
    // the state stays Saving.
    Q_EMIT saveStateChanged();
    Q_EMIT canSaveChanged();
}

} // namespace plumbrook
