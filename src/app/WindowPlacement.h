#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QVariantMap>

#include <optional>

class QQuickWindow;

namespace plumbrook {

class KeyValueStore;

/**
 * The root window opens as the user left it: its size, and whether it was maximized, are kept in
 * the app's preferences when the app ends and given back at the next launch. Whatever it opens
 * with, the window is fitted into the available area of its screen, its frame included, so that
 * it opens whole on screen (a first window on a small screen, a size kept on a monitor since
 * unplugged).
 */
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    /** The size to give back and whether the window was maximized. */
    struct Kept
    {
        QSize size;
        bool maximized = false;
        bool operator==(const Kept &) const = default;
    };

    /** The preference that holds it, as a JSON object: {"width", "height", "maximized"}. */
    static constexpr const char *key = "window_geometry";

    /** What `preferences` hold; none on a first launch or when what they hold cannot be read. */
    static std::optional<Kept> load(const KeyValueStore &preferences);
    /** The root window's properties that open it as `kept` says, to load it with. */
    static QVariantMap initialProperties(const std::optional<Kept> &kept);

    /**
     * Follows `window`, just loaded with initialProperties(`kept`), from now on: it is fitted to
     * its screen now, and again once the window manager has framed it.
     */
    WindowPlacement(QQuickWindow *window, KeyValueStore &preferences, std::optional<Kept> kept);

    /** Keeps the size and state the window was left in; false when they could not be written. */
    bool keep();

private:
    /** Fits the window, when not maximized, into its screen's available area, frame included. */
    void fit();
    /** Takes the window's size as its size out of the maximized state, if it is in neither. */
    void noteNormalSize();

    QPointer<QQuickWindow> m_window;
    KeyValueStore &m_preferences;
    std::optional<Kept> m_stored;
    QSize m_normalSize;
    bool m_maximized = false;
    /** The frame the window was last fitted with: the window manager adds its own after showing. */
    QMargins m_fittedFrame;
    /** A size taken once it has settled: a window being maximized is told its new size first. */
    QTimer m_settled;
};

} // namespace plumbrook
