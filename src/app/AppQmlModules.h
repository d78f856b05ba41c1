#pragma once

#include <QQmlExtensionPlugin>

// Every QML module of the app, linked statically. Include this in exactly one source file of each
// program that loads the app's QML (the app, its tests, its benchmarks).
Q_IMPORT_QML_PLUGIN(Plumbrook_AppPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_FoundationPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_IssuesPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_ReportPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_ProjectsPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_BackupPlugin)
