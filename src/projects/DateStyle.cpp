/*
 * Formats dates in a locale's long style: complete, with the weekday removed from the long
 * pattern, or with the month name shortened as well. The QDateTime overloads first take the local
 * calendar day.
 */
#include "projects/DateStyle.h"

#include <QRegularExpression>

namespace plumbrook {

namespace {

/** The locale's long date pattern without its weekday ("dddd, MMMM d, yyyy" becomes "MMMM d, yyyy"). */
QString longPatternWithoutWeekday(const QLocale &locale)
{
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Removes a weekday token with its trailing comma or period and spaces. "dddd, MMMM d, yyyy"
    // gives "MMMM d, yyyy"; shorter "d" and "dd" tokens stay.
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,.]?\\s*"));
    // Cleans up after a weekday at the end of the pattern. "d MMMM yyyy, dddd" leaves "d MMMM
    // yyyy, " after the first removal, and this strips the ", ".
    static const QRegularExpression trailing(QStringLiteral("[,\\s]+$"));
    pattern.remove(weekday);
    pattern.remove(trailing);
    return pattern.trimmed();
}

QDate localDay(const QDateTime &date)
{
    // Converts to local time before taking the day, so a UTC instant near midnight lands on the
    // local calendar day. An invalid input gives a null QDate, which every formatter here turns
    // into an empty string.
    return date.isValid() ? date.toLocalTime().date() : QDate();
}

} // namespace

QString DateStyle::complete(const QDate &date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, QLocale::LongFormat) : QString();
}

QString DateStyle::longStyle(const QDate &date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, longPatternWithoutWeekday(locale)) : QString();
}

QString DateStyle::abbreviated(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    QString pattern = longPatternWithoutWeekday(locale);
    // "MMMM d, yyyy" becomes "MMM d, yyyy".
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, pattern);
}

QString DateStyle::completeDate(const QDateTime &date)
{
    return complete(localDay(date));
}

QString DateStyle::longDate(const QDateTime &date)
{
    return longStyle(localDay(date));
}

QString DateStyle::abbreviatedDate(const QDateTime &date)
{
    return abbreviated(localDay(date));
}

} // namespace plumbrook
