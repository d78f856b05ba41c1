#pragma once

#include <memory>

namespace plumbrook {

class ImageEditingRepository;

/**
 * Constructs the "imageEditingRepository" key's object. Its implementation draws annotations
 * with the drawing engine, which this library does not link, so it lives in the library
 * plumbrook_image_editing_registration: the photos subsystem defines it there.
 */
std::shared_ptr<ImageEditingRepository> makeImageEditingRepository();

} // namespace plumbrook
