#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/**
 * What a picker hands back: the decoded images in the picker's order, how many files could not be
 * read, and why the first of those could not.
 */
class PickedImages
{
    Q_GADGET
    QML_VALUE_TYPE(pickedImages)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int failedCount READ failedCount CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty CONSTANT)
    Q_PROPERTY(QString failureMessage READ failureMessage CONSTANT)

public:
    PickedImages() = default;
    PickedImages(QList<QImage> images, int failedCount, QString failureMessage = {})
        : m_images(std::move(images))
        , m_failedCount(failedCount)
        , m_failureMessage(std::move(failureMessage))
    {
    }

    const QList<QImage> &images() const { return m_images; }
    int count() const { return static_cast<int>(m_images.size()); }
    int failedCount() const { return m_failedCount; }
    bool isEmpty() const { return m_images.isEmpty(); }
    /** Why the first file that failed could not be read, when the decoder said; empty otherwise. */
    const QString &failureMessage() const { return m_failureMessage; }

private:
    QList<QImage> m_images;
    int m_failedCount = 0;
    QString m_failureMessage;
};

} // namespace plumbrook
