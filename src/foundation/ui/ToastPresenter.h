#pragma once

#include "foundation/ui/AlertToastData.h"
#include "platform/clock/Clock.h"

#include <QObject>
#include <QVariant>
#include <QtQmlIntegration>

#include <chrono>
#include <memory>
#include <optional>

namespace plumbrook {

/**
 * The life of a toast on screen, for AlertToastModifier: a new bound toast is shown on the next
 * turn, hides two seconds later (five when a line stands under its message; at once on a tap),
 * and once the view reports its banner gone the owner is told on the next turn to clear its bound
 * value, unless a newer toast is already waiting. Equal toasts are one toast: binding an equal
 * one changes nothing.
 *
 * Its timers run on a Clock (the event loop's unless a test sets its own). UI thread only.
 */
class ToastPresenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /** The owner's bound toast: an alertToastData, or undefined for none. */
    Q_PROPERTY(QVariant toast READ toastVariant WRITE setToastVariant NOTIFY toastChanged)
    /** Whether the toast is being presented. */
    Q_PROPERTY(bool show READ show NOTIFY showChanged)
    /** What the banner draws: the last toast stays while it hides; a regular sliding banner before any. */
    Q_PROPERTY(plumbrook::AlertToastData displayed READ displayed NOTIFY displayedChanged)
    /** The displayed toast's display mode and kind, as QML reads enumerations. */
    Q_PROPERTY(int displayMode READ displayMode NOTIFY displayedChanged)
    Q_PROPERTY(int kind READ kind NOTIFY displayedChanged)

public:
    /** How long a toast stays on screen; one with a line under its message, long enough to read it. */
    static constexpr std::chrono::milliseconds duration{2000};
    static constexpr std::chrono::milliseconds durationWithSubTitle{5000};

    explicit ToastPresenter(QObject *parent = nullptr);
    ~ToastPresenter() override;

    /** For tests: the clock the timers run on; set it before the first toast. */
    void setClock(std::shared_ptr<Clock> clock);

    const std::optional<AlertToastData> &toast() const { return m_toast; }
    void setToast(const std::optional<AlertToastData> &toast);
    bool show() const { return m_show; }
    AlertToastData displayed() const { return m_displayed; }
    int displayMode() const { return int(m_displayed.displayeMode); }
    int kind() const { return int(m_displayed.type); }

    /** A tap on the toast: it hides at once. */
    Q_INVOKABLE void dismiss();
    /** The view's banner has finished hiding. */
    Q_INVOKABLE void bannerHidden();

Q_SIGNALS:
    void toastChanged();
    void showChanged();
    void displayedChanged();
    /** The toast has gone: the owner clears its bound value. */
    void finished();

private:
    QVariant toastVariant() const;
    void setToastVariant(const QVariant &toast);
    void apply();
    void complete();
    void setShow(bool show);

    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ClockTimer> m_applyLater;
    std::unique_ptr<ClockTimer> m_hide;
    std::unique_ptr<ClockTimer> m_completeLater;
    std::optional<AlertToastData> m_toast;
    AlertToastData m_displayed;
    bool m_show = false;
    // A new value waits to be applied: the old toast's completion must not clear it.
    bool m_pending = false;
};

} // namespace plumbrook
