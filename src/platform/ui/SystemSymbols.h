#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace plumbrook {

/** The glyph of the icon font that draws a system symbol name, or none for an unknown name. */
std::optional<QChar> symbolGlyph(QStringView name);

/** Every symbol name the app may draw, sorted. */
QStringList symbolNames();

/** Family of the embedded icon font; loads it on first use (GUI thread only). Empty when it cannot load. */
QString symbolFontFamily();

/** QML face of the symbol table: `SystemSymbols.glyph("trash")`. Unknown names warn loudly. */
class SystemSymbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    explicit SystemSymbols(QObject *parent = nullptr);

    QString fontFamily() const;
    Q_INVOKABLE QString glyph(const QString &name) const;
    Q_INVOKABLE bool contains(const QString &name) const;
};

} // namespace plumbrook
