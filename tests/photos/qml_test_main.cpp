#include "PhotoFixture.h"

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

QUICK_TEST_MAIN_WITH_SETUP(photos_qml_test, Setup)

#include "qml_test_main.moc"
