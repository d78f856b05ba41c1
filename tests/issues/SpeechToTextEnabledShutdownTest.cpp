#include "issues/SpeechToTextEnabledKey.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <gtest/gtest.h>

// Built with ASan and UBSan that stop at the first fault: a window that goes away takes its
// pages with it, and every field under it that follows the flag must let go cleanly.
namespace plumbrook {
namespace {

TEST(SpeechToTextEnabledShutdown, AWindowWithFieldsUnderItsPagesGoesAwayCleanly)
{
    static const char scene[] = R"(
import QtQuick
import QtQuick.Controls
import Probe

ApplicationWindow {
    width: 390; height: 844; visible: true
    SpeechToTextEnabledKey.value: true
    StackView {
        anchors.fill: parent
        initialItem: Page {
            Column {
                Item { objectName: "field"; property bool dictation: SpeechToTextEnabledKey.value }
                Item { Item { property bool dictation: SpeechToTextEnabledKey.value } }
            }
        }
    }
    Popup {
        visible: true
        Item { property bool dictation: SpeechToTextEnabledKey.value }
    }
}
)";
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    qmlRegisterUncreatableType<SpeechToTextEnabledKey>("Probe", 1, 0, "SpeechToTextEnabledKey",
                                                       QStringLiteral("attached only"));
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(scene));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    auto *field = window->findChild<QObject *>(QStringLiteral("field"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->property("dictation").toBool());
    QCoreApplication::processEvents();
}

} // namespace
} // namespace plumbrook
