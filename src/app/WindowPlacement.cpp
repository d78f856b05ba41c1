/*
 * Saves the root window's normal size and maximized flag as a compact JSON string in the
 * preferences, restores them on the next launch, and keeps the window inside its screen's
 * available area. load() parses the stored string, and initialProperties() turns it into QML
 * window properties. The constructor then follows the live window: moves and resizes refit it when
 * the frame margins change. A size becomes the normal size only after it holds for the settle time
 * outside any maximized or full-screen state. keep() writes the result only when it differs from
 * what was last stored.
 */
#include "WindowPlacement.h"

#include "foundation/Logging.h"
#include "platform/keyvalue/KeyValueStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <chrono>

namespace plumbrook {

namespace {

/** How long a size must stand before it is taken as the window's own. */
constexpr std::chrono::milliseconds settleTime(300);

const QString widthKey = QStringLiteral("width");
const QString heightKey = QStringLiteral("height");
const QString maximizedKey = QStringLiteral("maximized");

} // namespace

std::optional<WindowPlacement::Kept> WindowPlacement::load(const KeyValueStore &preferences)
{
    // A missing key means a first launch. Text that does not parse gives an empty object, so width
    // and height read 0 and the check below rejects it.
    const std::optional<QString> text = preferences.stringValue(QLatin1String(key));
    if (!text)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
    const int width = object.value(widthKey).toInt();
    const int height = object.value(heightKey).toInt();
    if (width <= 0 || height <= 0 || !object.value(maximizedKey).isBool()) {
        qCWarning(lcApp).noquote() << "The window's kept size cannot be read, the window opens at its own:" << *text;
        return std::nullopt;
    }
    return Kept{QSize(width, height), object.value(maximizedKey).toBool()};
}

QVariantMap WindowPlacement::initialProperties(const std::optional<Kept> &kept)
{
    if (!kept)
        return {};
    // The same "width" and "height" strings serve as the window's property names; "visibility" is
    // set only for a maximized window.
    QVariantMap properties{{widthKey, kept->size.width()}, {heightKey, kept->size.height()}};
    if (kept->maximized)
        properties.insert(QStringLiteral("visibility"), QWindow::Maximized);
    return properties;
}

WindowPlacement::WindowPlacement(QQuickWindow *window, KeyValueStore &preferences, std::optional<Kept> kept)
    : m_window(window)
    , m_preferences(preferences)
    , m_stored(std::move(kept))
    , m_normalSize(m_stored ? m_stored->size : window->size())
    , m_maximized(m_stored && m_stored->maximized)
{
    m_settled.setSingleShot(true);
    m_settled.setInterval(settleTime);
    connect(&m_settled, &QTimer::timeout, this, &WindowPlacement::noteNormalSize);
    const auto moved = [this] {
        // The window manager adds its frame once the window is shown.
        if (m_window && m_window->frameMargins() != m_fittedFrame)
            fit();
    };
    const auto resized = [this, moved] {
        // Each resize restarts the timer, so a size is noted only once 300 ms pass without another
        // resize.
        m_settled.start();
        moved();
    };
    connect(window, &QWindow::xChanged, this, moved);
    connect(window, &QWindow::yChanged, this, moved);
    connect(window, &QWindow::widthChanged, this, resized);
    connect(window, &QWindow::heightChanged, this, resized);
    connect(window, &QWindow::windowStateChanged, this, [this] {
        // A hidden window is told nothing the user did.
        if (!m_window || !m_window->isVisible())
            return;
        const Qt::WindowStates states = m_window->windowStates();
        // Full screen counts as not maximized here; any state other than normal cancels a pending
        // size, since a window being maximized hears its new size first.
        m_maximized = states.testFlag(Qt::WindowMaximized);
        if (states != Qt::WindowNoState)
            m_settled.stop();
    });
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        // keep() skips a hidden window with no pending timer, so a size still settling when the
        // window hides is taken now.
        if (!visible && m_settled.isActive()) {
            m_settled.stop();
            noteNormalSize();
        }
    });
    // Its frame, where the platform knows it before the window shows.
    window->create();
    fit();
}

void WindowPlacement::fit()
{
    if (!m_window)
        return;
    const QMargins frame = m_window->frameMargins();
    m_fittedFrame = frame;
    const QScreen *screen = m_window->screen();
    if (!screen || m_window->windowStates() != Qt::WindowNoState)
        return;
    const QRect area = screen->availableGeometry();
    // Example: a 1600x1000 window, a 1366x728 area and margins of 8 left, 8 right, 30 top, 8
    // bottom give 1350x690, raised to the minimum size if that is larger.
    const QSize size = m_window->size().boundedTo(area.size().shrunkBy(frame)).expandedTo(m_window->minimumSize());
    if (size != m_window->size()) {
        qCInfo(lcApp) << "The window is made" << size << "to fit" << area << "with its frame" << frame;
        m_window->resize(size);
        m_normalSize = size;
    }
    // Where the window manager put it, unless that leaves part of it off the screen.
    if (!m_window->isVisible())
        return;
    // The frame's outer rectangle in screen coordinates, built from the fitted size rather than
    // the window's size.
    const QRect outer(m_window->position() - QPoint(frame.left(), frame.top()), size.grownBy(frame));
    if (area.contains(outer))
        return;
    // Example: for an area from 0 to 1365 and an outer width of 1366 at x 200, the upper bound is
    // max(0, 0), so left becomes 0; a wider window also stays at the area's left edge.
    const int left = std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    m_window->setFramePosition(QPoint(left, top));
}

void WindowPlacement::noteNormalSize()
{
    if (m_window && m_window->windowStates() == Qt::WindowNoState)
        m_normalSize = m_window->size();
}

bool WindowPlacement::keep()
{
    if (m_window && (m_window->isVisible() || m_settled.isActive()))
        noteNormalSize();
    const Kept left{m_normalSize, m_maximized};
    // Nothing is written when the result matches what was loaded or last kept.
    if (m_stored == left)
        return true;
    const QJsonObject object{{widthKey, left.size.width()}, {heightKey, left.size.height()}, {maximizedKey, left.maximized}};
    if (!m_preferences.set(QLatin1String(key), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)))) {
        qCWarning(lcApp) << "The window's size could not be kept for the next launch";
        return false;
    }
    m_stored = left;
    return true;
}

} // namespace plumbrook
