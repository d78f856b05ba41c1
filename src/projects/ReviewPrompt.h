#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace plumbrook {

class Preference;
class StoreReviewController;

/**
 * The store review prompt after a report was shared: at most once per share. QML:
 * `ReviewPrompt.requestReviewOnce()`. UI thread.
 */
class ReviewPrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /** For QML: the app's preferences and review prompt, from the container. */
    explicit ReviewPrompt(QObject *parent = nullptr);
    ReviewPrompt(Preference &preference, StoreReviewController &storeReview, QObject *parent = nullptr);

    /**
     * When a report was shared since the last prompt ("user_shared_pdf"), clears that flag and
     * asks for a review in the active window, if there is one. True when a review was requested.
     */
    Q_INVOKABLE bool requestReviewOnce();

private:
    Preference &m_preference;
    StoreReviewController &m_storeReview;
};

} // namespace plumbrook
