#include "PhotoFixture.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(":/"));
        qmlRegisterSingletonInstance("PhotosTest", 1, 0, "Fixture", &m_fixture);
    }

private:
    plumbrook::test::PhotoFixture m_fixture;
};

// The picker's file dialog falls back to a widget: the tests run on a QApplication, as the app.
int main(int argc, char **argv)
{
    // What the tests need, set here rather than by whoever starts them: offscreen unless a
    // display is asked for, and the app's own style (the Material look the screens are made for).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "photos_qml_test", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "qml_test_main.moc"
