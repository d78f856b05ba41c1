#pragma once

#include "photos/Cameras.h"

#include <QObject>

namespace plumbrook {

/** The cameras plugin's root object: QtMultimedia's video inputs. */
class CamerasPlugin : public QObject, public Cameras
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PLUMBROOK_CAMERAS_IID)
    Q_INTERFACES(plumbrook::Cameras)

public:
    bool any() const override;
};

} // namespace plumbrook
