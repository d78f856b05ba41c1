/*
 * Maps each source kind to the symbol name its id reports; no other kind value is ever reached.
 */
#include "photos/ImageSource.h"

namespace plumbrook {

QString ImageSource::id() const
{
    switch (m_kind) {
    case Kind::Camera:
        return QStringLiteral("camera.fill");
    case Kind::Blank:
        return QStringLiteral("pencil");
    case Kind::Photos:
        return QStringLiteral("photo.fill");
    }
    Q_UNREACHABLE();
}

} // namespace plumbrook
