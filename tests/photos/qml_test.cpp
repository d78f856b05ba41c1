/*
 * Runs the photo QML suite inside a GoogleTest case. QmlSetup is handed to runQuickTests, and its
 * qmlEngineAvailable slot, the hook Qt Quick Test calls with each engine, adds the resource import
 * path and publishes the member PhotoFixture as the PhotosTest Fixture singleton.
 */
#include "PhotoFixture.h"
#include "QuickTestRunner.h"
#include "TestSupport.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)

namespace {

class QmlSetup : public QObject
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

// Photo view, strip and picker (tst_photos.qml) in a real window, in the app's style.
TEST(PhotosQml, ViewStripAndPicker)
{
    plumbrook::test::useAppStyle();
    QmlSetup setup;
    EXPECT_EQ(plumbrook::test::runQuickTests("photos_qml_test", QUICK_TEST_SOURCE_DIR, &setup), 0);
}

} // namespace

#include "qml_test.moc"
