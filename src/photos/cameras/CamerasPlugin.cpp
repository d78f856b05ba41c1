/*
 * Reports whether the system lists at least one video input device.
 */
#include "CamerasPlugin.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace plumbrook {

bool CamerasPlugin::any() const
{
    return !QMediaDevices::videoInputs().isEmpty();
}

} // namespace plumbrook
