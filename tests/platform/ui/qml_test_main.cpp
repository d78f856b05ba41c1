/*
 * Runs the ui_qml_test QML suite with Qt Quick Test, adding the resource root to each engine's
 * import paths.
 */
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral(":/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(ui_qml_test, Setup)

#include "qml_test_main.moc"
