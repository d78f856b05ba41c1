/*
 * Builds the preferences; shared() makes one instance over the standard store on its first call.
 */
#include "foundation/settings/Preference.h"

namespace plumbrook {

Preference::Preference(KeyValueStore &store)
    : isPDFShared(StorageKeys::userSharedPdf, false, store)
{
}

Preference &Preference::shared()
{
    static Preference instance(KeyValueStore::standard());
    return instance;
}

} // namespace plumbrook
