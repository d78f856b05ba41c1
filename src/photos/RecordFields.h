#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

namespace plumbrook {

/**
 * Reads a field of a record by name: a Q_GADGET value (such as a photograph
 * record), a QObject, or a map. Returns an invalid variant when there is no
 * such field.
 */
QVariant recordField(const QVariant &record, const char *name);

/** A URL field; absent (empty) for a missing, null or empty value. Strings are parsed as URLs. */
QUrl recordUrl(const QVariant &record, const char *name);

/** A text field; empty for a missing or null value. */
QString recordText(const QVariant &record, const char *name);

} // namespace plumbrook
