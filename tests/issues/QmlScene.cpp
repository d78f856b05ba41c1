#include "QmlScene.h"

#include <QQmlExtensionPlugin>

// The modules the issue screens are made of, for every test that shows them.
Q_IMPORT_QML_PLUGIN(Plumbrook_FoundationPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_IssuesPlugin)
