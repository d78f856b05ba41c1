/*
 * A value type with six public fields, exposed to QML as testPhotoRecord through Q_GADGET
 * properties that read and write those fields directly, with equality over all six.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace plumbrook::test {

/** Stand-in for the photograph record: the same field names and types. */
class TestPhotoRecord
{
    // MEMBER properties bind each property straight to its field with no getter or setter.
    Q_GADGET
    QML_VALUE_TYPE(testPhotoRecord)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString issueId MEMBER issueId)
    Q_PROPERTY(QUrl location MEMBER location)
    Q_PROPERTY(QUrl thumbLocation MEMBER thumbLocation)
    Q_PROPERTY(QString issueTitle MEMBER issueTitle)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)

public:
    QString id;
    QString issueId;
    QUrl location;
    QUrl thumbLocation;
    QString issueTitle;
    QDateTime createdAt;

    // Every field takes part, createdAt included, so two records differing only in time are
    // unequal.
    friend bool operator==(const TestPhotoRecord &a, const TestPhotoRecord &b)
    {
        return a.id == b.id && a.issueId == b.issueId && a.location == b.location
               && a.thumbLocation == b.thumbLocation && a.issueTitle == b.issueTitle && a.createdAt == b.createdAt;
    }
};

} // namespace plumbrook::test
