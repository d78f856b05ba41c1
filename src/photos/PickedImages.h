#pragma once

#include "foundation/ui/AlertToastData.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/** A picture read from a file cut short, grey below what could be read: its place among the images and its file's name. */
struct DamagedPicture
{
    qsizetype index = 0;
    QString fileName;

    friend bool operator==(const DamagedPicture &, const DamagedPicture &) = default;
};

/**
 * What a picker hands back: the decoded images in the picker's order, how many files could not be
 * read, why the first of those could not, which images were read from damaged files, and the
 * files' names, so that a failure can say which.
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
    PickedImages(QList<QImage> images, int failedCount, QString failureMessage = {}, QList<DamagedPicture> damaged = {})
        : m_images(std::move(images))
        , m_failedCount(failedCount)
        , m_failureMessage(std::move(failureMessage))
        , m_damaged(std::move(damaged))
    {
    }

    const QList<QImage> &images() const { return m_images; }
    int count() const { return static_cast<int>(m_images.size()); }
    int failedCount() const { return m_failedCount; }
    bool isEmpty() const { return m_images.isEmpty(); }
    /** Why the first file that failed could not be read, when the decoder said; empty otherwise. */
    const QString &failureMessage() const { return m_failureMessage; }
    /** The images read from damaged files, in the images' order. */
    const QList<DamagedPicture> &damaged() const { return m_damaged; }
    /** Names the files: each image's (in the images' order) and those that could not be read. */
    PickedImages &setNames(QStringList imageNames, QStringList failedNames)
    {
        m_imageNames = std::move(imageNames);
        m_failedNames = std::move(failedNames);
        return *this;
    }
    /** The names of the files the images were read from, in the images' order (empty when unknown). */
    const QStringList &imageNames() const { return m_imageNames; }
    /** The names of the files that could not be read, in the picker's order (those known). */
    const QStringList &failedNames() const { return m_failedNames; }

    /** The file names of the damaged ones among the first `count` images. */
    QStringList damagedNames(qsizetype count) const
    {
        QStringList names;
        for (const DamagedPicture &picture : m_damaged) {
            if (picture.index < count)
                names.append(picture.fileName);
        }
        return names;
    }

    /**
     * What the user is told of damaged photographs that were kept: "Damaged photograph, imported
     * as far as it could be read: IMG_1.jpg" (up to three names, then "and <n> more").
     */
    static QString damagedMessage(const QStringList &fileNames)
    {
        const QString list = nameList(fileNames);
        return fileNames.size() == 1 ? QStringLiteral("Damaged photograph, imported as far as it could be read: ") + list
                                     : QStringLiteral("Damaged photographs, imported as far as they could be read: ") + list;
    }

    /** File names as a message lists them: "a.jpg, b.jpg, c.jpg and 2 more". */
    static QString nameList(const QStringList &fileNames)
    {
        constexpr qsizetype named = 3;
        QString list = fileNames.mid(0, named).join(QStringLiteral(", "));
        if (fileNames.size() > named)
            list += QStringLiteral(" and %1 more").arg(fileNames.size() - named);
        return list;
    }

    /** The toast of damaged photographs that were kept, when nothing else is said. */
    static AlertToastData damagedToast(const QStringList &fileNames)
    {
        return AlertToastData::systemImage(damagedMessage(fileNames), QStringLiteral("photo.badge.exclamationmark"),
                                           AlertToastData::standardOrange());
    }

private:
    QList<QImage> m_images;
    int m_failedCount = 0;
    QString m_failureMessage;
    QList<DamagedPicture> m_damaged;
    QStringList m_imageNames;
    QStringList m_failedNames;
};

} // namespace plumbrook
