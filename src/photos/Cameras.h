#pragma once

#include <QtPlugin>

namespace plumbrook {

/**
 * The device's cameras, listed by QtMultimedia in a plugin of its own (plumbrook_cameras) that is
 * loaded when the camera is first offered, not at start.
 */
class Cameras
{
public:
    virtual ~Cameras() = default;
    virtual bool any() const = 0;

    /** The plugin's cameras, loaded on first use; null (logged) when it cannot be loaded. Thread-safe. */
    static Cameras *load();
};

} // namespace plumbrook

#define PLUMBROOK_CAMERAS_IID "org.plumbrook.Cameras/1"
Q_DECLARE_INTERFACE(plumbrook::Cameras, PLUMBROOK_CAMERAS_IID)
