#include "PhotoFixture.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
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
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "photos_qml_test", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "qml_test_main.moc"
