#include "platform/plugins/Plugins.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace plumbrook::plugins {

QString folder()
{
    const QString fromEnvironment = qEnvironmentVariable("PLUMBROOK_PLUGIN_PATH");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../" PLUMBROOK_INSTALL_LIBDIR "/plumbrook/plugins"));
}

QObject *instance(const QString &name)
{
    // Qt keeps one root object per plugin library; the library stays loaded after the loader goes
    // (only unload() would end it).
    QPluginLoader loader(QDir(folder()).filePath(name));
    QObject *root = loader.instance();
    if (!root)
        qCWarning(lcPlugins).noquote() << QStringLiteral("Cannot load the plugin %1: %2").arg(name, loader.errorString());
    return root;
}

} // namespace plumbrook::plugins
