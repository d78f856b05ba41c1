#pragma once

#include <QObject>
#include <QString>

namespace plumbrook::plugins {

/**
 * Where the app's own plugins are: $PLUMBROOK_PLUGIN_PATH when set (tests), else
 * <prefix>/<libdir>/plumbrook/plugins beside the app's <prefix>/bin, installed or in the build tree.
 */
QString folder();

/**
 * The root object of our plugin `name` (lib<name>.so in folder()), loaded on first use and kept
 * for the life of the process; null, with the reason logged, when it cannot be loaded.
 * Thread-safe.
 */
QObject *instance(const QString &name);

/** The plugin `name`'s root object as the interface `Interface` (declared with Q_DECLARE_INTERFACE). */
template <typename Interface>
Interface *load(const QString &name)
{
    return qobject_cast<Interface *>(instance(name));
}

} // namespace plumbrook::plugins
