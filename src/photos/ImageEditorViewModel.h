#pragma once

#include "foundation/records/ImageListItemModel.h"

#include <QColor>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration>

#include <LimneryView.h>

#include <optional>

namespace plumbrook {

class FileUtility;

class KeyValueStore;

/**
 * The annotation editor's logic: loads the photograph's stored drawing off the UI thread, sets up
 * the canvas (tools, colours, widths, remembered settings), installs the drawing, and on "Save"
 * hands back the drawing's JSON (or nothing for an empty drawing).
 *
 * Save is possible only once the stored drawing is installed. A stored drawing that fails a
 * strict read is never saved over: the editor opens empty and read-only, and says so.
 */
class ImageEditorViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant imageModel READ imageModelVariant WRITE setImageModel NOTIFY imageModelChanged)
    Q_PROPERTY(limnery::quick::LimneryView *canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY loadedChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(EditingState save READ saveState NOTIFY saveStateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(bool readOnly READ isReadOnly NOTIFY loadedChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY loadedChanged)
    Q_PROPERTY(QList<QColor> annotationColors READ annotationColors CONSTANT)
    Q_PROPERTY(QList<double> strokeWidths READ strokeWidths CONSTANT)
    Q_PROPERTY(int strokeWidthIndex READ strokeWidthIndex NOTIFY strokeWidthIndexChanged)

public:
    enum class EditingState { Loading, SaveStart, Saving };
    Q_ENUM(EditingState)

    static constexpr const char *strokeColorKey = "strokeColorKey";
    static constexpr const char *fillColorKey = "fillColorKey";
    static constexpr const char *strokeWidthKey = "strokeWidthKey";
    static constexpr int noColorIndex = 10;

    explicit ImageEditorViewModel(QObject *parent = nullptr);
    ImageEditorViewModel(KeyValueStore &settings, const FileUtility &files, QObject *parent = nullptr);
    ~ImageEditorViewModel() override;

    QVariant imageModelVariant() const { return QVariant::fromValue(m_imageModel); }
    void setImageModel(const QVariant &record);
    void setImageModel(const ImageListItemModel &record);
    limnery::quick::LimneryView *canvas() const { return m_canvas; }
    void setCanvas(limnery::quick::LimneryView *canvas);
    QUrl photoUrl() const { return m_photoUrl; }
    bool isLoaded() const { return m_loaded; }
    EditingState saveState() const { return m_save; }
    bool canSave() const { return m_installed && !m_readOnly && m_save == EditingState::Loading; }
    bool isReadOnly() const { return m_readOnly; }
    QString notice() const { return m_notice; }

    /** Red, black, white, orange, yellow, green, blue, purple, brown, gray, then none (invalid). */
    static QList<QColor> annotationColors();
    static QList<double> strokeWidths() { return {3, 5, 7, 10, 12}; }
    int strokeWidthIndex() const { return m_strokeWidthIndex; }

    /** RRGGBBAA, upper case; none for the grey-scale palette entries and for no colour. */
    static std::optional<QString> colorCode(int paletteIndex);
    static std::optional<QString> colorCode(const QColor &color);
    /** A 6- or 8-digit hexadecimal code, optionally with "#"; none otherwise. */
    static std::optional<QColor> parseColorCode(const QString &text);

    /** Starts loading the stored drawing; the photograph is shown by the view. */
    Q_INVOKABLE void load();
    /** Steps to the next stroke width and remembers it. */
    Q_INVOKABLE void cycleStrokeWidth();
    /** A colour of the palette chosen for "strokeColorKey" or "fillColorKey". */
    Q_INVOKABLE void colorPicked(int paletteIndex, const QString &identifier);
    Q_INVOKABLE void toolPicked(const QString &toolName);
    /** A new, empty drawing; cannot be undone. */
    Q_INVOKABLE void clearDrawings();
    /** "Save": hands the drawing back through saveDrawing(), then asks to close. */
    Q_INVOKABLE void requestSave();
    /**
     * Escape while a text is typed: the typing ends, kept, and the selection tool takes over, as
     * after a tap away from the text. False when no text is being typed (Escape leaves the editor).
     */
    Q_INVOKABLE bool endTextEditing();
    /**
     * Whether "Save" would store something else than what the editor opened with: a shape drawn,
     * moved, changed or removed since (undone back to the start is no change). A text still being
     * typed counts once its typing ends.
     */
    Q_INVOKABLE bool hasUnsavedChanges() const;

Q_SIGNALS:
    void imageModelChanged();
    void canvasChanged();
    void loadedChanged();
    void saveStateChanged();
    void canSaveChanged();
    void strokeWidthIndexChanged();
    /** The drawing's JSON, or null when it has no shapes. */
    void saveDrawing(const QVariant &data);
    void closeRequested();

private:
    struct Loaded
    {
        bool photoExists = false;
        std::optional<QByteArray> annotation;
        bool unreadable = false;
    };

    void loadFinished(const Loaded &loaded);
    void markUnreadable();
    void setUpCanvas();
    void restoreSettings();
    std::optional<double> storedStrokeWidth() const;
    void installDrawing();
    /** The drawing as "Save" would hand it back: its JSON, or none without shapes. */
    std::optional<QByteArray> savedForm() const;
    void setSaveState(EditingState state);

    KeyValueStore &m_settings;
    const FileUtility &m_files;
    ImageListItemModel m_imageModel;
    QPointer<limnery::quick::LimneryView> m_canvas;
    QUrl m_photoUrl;
    std::optional<QByteArray> m_annotationData;
    /** The drawing as installed, in the form "Save" hands back: none for a drawing without shapes. */
    std::optional<QByteArray> m_installedDrawing;
    QFutureWatcher<Loaded> m_loading;
    bool m_loaded = false;
    bool m_canvasReady = false;
    bool m_installed = false;
    bool m_readOnly = false;
    QString m_notice;
    EditingState m_save = EditingState::Loading;
    int m_strokeWidthIndex = 0;
};

} // namespace plumbrook
