/*
 * Reads a named field from whatever QML hands over (a QObject, a Q_GADGET value or a map) and
 * treats JavaScript undefined and null, and nullptr, as absent.
 */
#include "photos/RecordFields.h"

#include <QJSValue>
#include <QMetaProperty>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace plumbrook {
namespace {

QVariant unwrapOptional(const QVariant &value)
{
    // A QJSValue that is undefined or null becomes an invalid variant; any other QJSValue becomes
    // its plain variant conversion.
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const auto js = value.value<QJSValue>();
        return js.isUndefined() || js.isNull() ? QVariant() : js.toVariant();
    }
    if (value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return {};
    return value;
}

} // namespace

QVariant recordField(const QVariant &input, const char *name)
{
    const QVariant record = unwrapOptional(input);
    if (!record.isValid())
        return {};
    const QMetaType type = record.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        const QObject *object = record.value<QObject *>();
        return object ? unwrapOptional(object->property(name)) : QVariant();
    }
    if (const QMetaObject *meta = type.metaObject(); meta && (type.flags() & QMetaType::IsGadget)) {
        const int index = meta->indexOfProperty(name);
        // An unknown name gives index -1, which returns an invalid variant.
        return index < 0 ? QVariant() : unwrapOptional(meta->property(index).readOnGadget(record.constData()));
    }
    if (record.canConvert<QVariantMap>())
        return unwrapOptional(record.toMap().value(QString::fromLatin1(name)));
    return {};
}

QUrl recordUrl(const QVariant &record, const char *name)
{
    const QVariant value = recordField(record, name);
    // Only a URL or a string is accepted, so an int field gives an empty URL, and so does an empty
    // string.
    if (value.metaType() == QMetaType::fromType<QUrl>())
        return value.toUrl();
    if (value.metaType() == QMetaType::fromType<QString>())
        return QUrl(value.toString());
    return {};
}

QString recordText(const QVariant &record, const char *name)
{
    const QVariant value = recordField(record, name);
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace plumbrook
