#include "QuickTestRunner.h"
#include "TestSupport.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)

namespace {

class QmlSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral(":/")); }
};

// Navigation links driven through a real StackView (tst_navigation.qml), in the app's style.
TEST(UiQml, Navigation)
{
    plumbrook::test::useAppStyle();
    QmlSetup setup;
    EXPECT_EQ(plumbrook::test::runQuickTests("ui_qml_test", QUICK_TEST_SOURCE_DIR, &setup), 0);
}

} // namespace

#include "qml_test.moc"
