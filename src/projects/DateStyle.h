#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QtQmlIntegration>

namespace plumbrook {

/**
 * The three date styles the project screens show, in a locale's own order and words, for the
 * calendar day in local time: complete ("Tuesday, March 5, 2024"), long ("March 5, 2024") and
 * abbreviated ("Mar 5, 2024"). An invalid date gives an empty text. QML: `DateStyle.longDate(d)`.
 */
class DateStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static QString complete(const QDate &date, const QLocale &locale = QLocale());
    static QString longStyle(const QDate &date, const QLocale &locale = QLocale());
    static QString abbreviated(const QDate &date, const QLocale &locale = QLocale());

    Q_INVOKABLE static QString completeDate(const QDateTime &date);
    Q_INVOKABLE static QString longDate(const QDateTime &date);
    Q_INVOKABLE static QString abbreviatedDate(const QDateTime &date);
};

} // namespace plumbrook
