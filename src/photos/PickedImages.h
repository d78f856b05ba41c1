#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/** What a picker hands back: the decoded images in the picker's order, and how many files could not be read. */
class PickedImages
{
    Q_GADGET
    QML_VALUE_TYPE(pickedImages)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int failedCount READ failedCount CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty CONSTANT)

public:
    PickedImages() = default;
    PickedImages(QList<QImage> images, int failedCount)
        : m_images(std::move(images))
        , m_failedCount(failedCount)
    {
    }

    const QList<QImage> &images() const { return m_images; }
    int count() const { return static_cast<int>(m_images.size()); }
    int failedCount() const { return m_failedCount; }
    bool isEmpty() const { return m_images.isEmpty(); }

private:
    QList<QImage> m_images;
    int m_failedCount = 0;
};

} // namespace plumbrook
