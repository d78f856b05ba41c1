/*
 * Registers with the shared container a factory that builds the image-editing repository from the
 * container's file utility.
 */
#include "AppAssembly.h"

#include "foundation/wiring/AppContainer.h"
#include "photos/AnnotatedRendering.h"

namespace plumbrook {

void assembleAppContainer()
{
    AppContainer &container = AppContainer::shared();
    container.provideImageEditingRepository(
        [&container] { return std::make_shared<ImageEditingRepositoryImpl>(container.fileUtility()); });
}

} // namespace plumbrook
