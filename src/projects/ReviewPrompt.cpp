#include "projects/ReviewPrompt.h"

#include "foundation/settings/Preference.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/StoreReview.h"

namespace plumbrook {

bool ReviewPrompt::requestReviewOnce()
{
    UserDefaultField<bool> &shared = Preference::shared().isPDFShared;
    if (!shared.value().value_or(false))
        return false;
    // Cleared first: the prompt is asked for once per share, even when no window can show it.
    shared = false;
    QWindow *scene = activeWindowScene();
    if (!scene)
        return false;
    StoreReviewController::shared().requestReview(scene);
    return true;
}

} // namespace plumbrook
