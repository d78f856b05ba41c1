#pragma once

#include <QHashFunctions>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/** Where a screen's pictures come from: the camera, one library photograph through the camera's controller ("blank"), or the library picker. */
class ImageSource
{
    Q_GADGET
    QML_VALUE_TYPE(imageSource)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(bool isMultiple READ isMultiple CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(bool isCamera READ isCamera CONSTANT)
    Q_PROPERTY(bool isBlank READ isBlank CONSTANT)
    Q_PROPERTY(bool isPhotos READ isPhotos CONSTANT)

public:
    // Declaration order is part of the hash.
    enum class Kind { Camera, Blank, Photos };
    Q_ENUM(Kind)

    ImageSource() = default; // the camera
    static ImageSource camera() { return ImageSource(Kind::Camera, false); }
    static ImageSource blank() { return ImageSource(Kind::Blank, false); }
    static ImageSource photos(bool isMultiple) { return ImageSource(Kind::Photos, isMultiple); }

    Kind kind() const { return m_kind; }
    /** Only meaningful for photos: several selections allowed. */
    bool isMultiple() const { return m_isMultiple; }
    /** The symbol name that identifies the source. */
    QString id() const;

    bool isCamera() const { return m_kind == Kind::Camera; }
    bool isBlank() const { return m_kind == Kind::Blank; }
    bool isPhotos() const { return m_kind == Kind::Photos; }

    friend bool operator==(const ImageSource &a, const ImageSource &b)
    {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::Photos || a.m_isMultiple == b.m_isMultiple);
    }
    friend bool operator!=(const ImageSource &a, const ImageSource &b) { return !(a == b); }
    friend size_t qHash(const ImageSource &source, size_t hashSeed = 0)
    {
        const bool flag = source.m_kind == Kind::Photos && source.m_isMultiple;
        return qHashMulti(hashSeed, static_cast<int>(source.m_kind), flag);
    }

private:
    ImageSource(Kind kind, bool isMultiple)
        : m_kind(kind)
        , m_isMultiple(kind == Kind::Photos && isMultiple)
    {
    }

    Kind m_kind = Kind::Camera;
    bool m_isMultiple = false;
};

} // namespace plumbrook
