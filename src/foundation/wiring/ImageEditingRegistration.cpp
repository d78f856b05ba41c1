#include "foundation/wiring/ImageEditingRegistration.h"

#include "foundation/Logging.h"
#include "foundation/repositories/ImageEditingRepository.h"

namespace plumbrook {

namespace {

/** Stands in until the photos subsystem supplies annotated rendering: no annotated image. */
class UnavailableImageEditingRepository : public ImageEditingRepository
{
public:
    std::optional<QImage> annotatedImage(const ImageListItemModel &) const override
    {
        qCWarning(lcApp) << "Annotated images are not available in this build";
        return std::nullopt;
    }
};

} // namespace

std::shared_ptr<ImageEditingRepository> makeImageEditingRepository()
{
    return std::make_shared<UnavailableImageEditingRepository>();
}

} // namespace plumbrook
