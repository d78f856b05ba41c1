#include "projects/ReviewPrompt.h"

#include "foundation/settings/Preference.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/StoreReview.h"

namespace plumbrook {

ReviewPrompt::ReviewPrompt(QObject *parent)
    : ReviewPrompt(AppContainer::shared().preference(), AppContainer::shared().storeReview(), parent)
{
}

ReviewPrompt::ReviewPrompt(Preference &preference, StoreReviewController &storeReview, QObject *parent)
    : QObject(parent)
    , m_preference(preference)
    , m_storeReview(storeReview)
{
}

bool ReviewPrompt::requestReviewOnce()
{
    UserDefaultField<bool> &shared = m_preference.isPDFShared;
    if (!shared.value().value_or(false))
        return false;
    // Cleared first: the prompt is asked for once per share, even when no window can show it.
    shared = false;
    QWindow *scene = activeWindowScene();
    if (!scene)
        return false;
    m_storeReview.requestReview(scene);
    return true;
}

} // namespace plumbrook
