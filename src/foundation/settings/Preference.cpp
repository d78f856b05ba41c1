#include "foundation/settings/Preference.h"

namespace plumbrook {

Preference::Preference()
    : isPDFShared(StorageKeys::userSharedPdf, false)
{
}

Preference &Preference::shared()
{
    static Preference instance;
    return instance;
}

} // namespace plumbrook
