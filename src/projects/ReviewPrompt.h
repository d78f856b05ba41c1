#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace plumbrook {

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
    using QObject::QObject;

    /**
     * When a report was shared since the last prompt ("user_shared_pdf"), clears that flag and
     * asks for a review in the active window, if there is one. True when a review was requested.
     */
    Q_INVOKABLE static bool requestReviewOnce();
};

} // namespace plumbrook
