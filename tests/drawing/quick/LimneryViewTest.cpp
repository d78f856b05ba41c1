#include "LimneryView.h"
#include "TestSupport.h"

#include "limnery/Limnery.h"

#include <QInputMethodEvent>
#include <QList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

Q_IMPORT_QML_PLUGIN(LimneryPlugin)

namespace limnery::quick {
namespace {

/** A LimneryView filling an offscreen window, driven with real mouse, touch and key events. */
class ViewFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        engine.addImportPath(QStringLiteral(":/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Limnery\nLimneryView {}", QUrl(QStringLiteral("qrc:/ViewTest.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.reset(qobject_cast<LimneryView *>(component.create()));
        ASSERT_TRUE(view);
        window.resize(400, 300);
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(400, 300));
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view->setStrokeColor(Qt::red);
        view->clearFillColor();
        view->setStrokeWidth(6);
    }

    void use(const QString &tool)
    {
        ASSERT_TRUE(view->selectTool(tool));
        ASSERT_TRUE(plumbrook::test::waitUntil([&] { return view->toolName() == tool; }));
    }

    QJsonObject document() const { return QJsonDocument::fromJson(view->drawingJson()).object(); }
    /** Where the first shape was moved to, as its JSON writes it ("" when it was never moved). */
    std::string firstTranslation() const
    {
        const QJsonValue translation = document()[QStringLiteral("shapes")][0][QStringLiteral("transform")][QStringLiteral("translation")];
        return translation.isArray() ? QJsonDocument(translation.toArray()).toJson(QJsonDocument::Compact).toStdString() : std::string();
    }
    QJsonArray shapes() const { return document()[QStringLiteral("shapes")].toArray(); }
    static QJsonArray point(double x, double y) { return {x, y}; }

    void press(QPointF p) { QTest::mousePress(&window, Qt::LeftButton, {}, p.toPoint()); }
    void move(QPointF p) { QTest::mouseMove(&window, p.toPoint()); }
    void release(QPointF p) { QTest::mouseRelease(&window, Qt::LeftButton, {}, p.toPoint()); }
    void click(QPointF p) { QTest::mouseClick(&window, Qt::LeftButton, {}, p.toPoint()); }
    void mouseDrag(std::initializer_list<QPointF> points)
    {
        press(*points.begin());
        for (auto p = points.begin() + 1; p != points.end(); ++p)
            move(*p);
        release(*(points.end() - 1));
    }

    /** Key by key, as a keyboard types (ASCII). */
    void typeText(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }

    QQuickItem *textField() const { return view->findChild<QQuickItem *>(QStringLiteral("limneryTextField")); }
    /** The centre of a control, given in the editor's box, in window coordinates. */
    QPointF controlCentre(const QRectF &control) const
    {
        return view->textEditor()->matrix().toTransform().map(control.center());
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<LimneryView> view;
    // Qt keeps every registered device until exit, so the process makes one, not each test.
    QPointingDevice *touchscreen = sharedTouchscreen();

private:
    static QPointingDevice *sharedTouchscreen()
    {
        static QPointingDevice *const device = QTest::createTouchDevice();
        return device;
    }
};

TEST_F(ViewFixture, DrawsWithTheMouseFromThePressAsOneUndoStep)
{
    use(QStringLiteral("Rectangle"));
    QSignalSpy began(view.get(), &LimneryView::dragBegan);
    QSignalSpy ended(view.get(), &LimneryView::dragEnded);
    mouseDrag({{40, 50}, {80, 90}, {160, 120}});

    ASSERT_EQ(shapes().size(), 1);
    const QJsonObject rect = shapes()[0].toObject();
    EXPECT_EQ(rect[QStringLiteral("type")], QStringLiteral("Rectangle"));
    EXPECT_EQ(rect[QStringLiteral("a")], point(40, 50));
    EXPECT_EQ(rect[QStringLiteral("b")], point(160, 120));
    EXPECT_EQ(rect[QStringLiteral("strokeColor")], QStringLiteral("#ff0000ff"));
    EXPECT_EQ(rect[QStringLiteral("fillColor")], QJsonValue::Null);
    EXPECT_EQ(began.count(), 1);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0], QStringLiteral("Rectangle"));

    // On screen: the outline where the mouse went.
    const QImage shot = window.grabWindow();
    EXPECT_EQ(shot.pixelColor(100, 50), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(100, 80), QColor(Qt::red));

    EXPECT_TRUE(view->canUndo());
    view->undo();
    EXPECT_FALSE(view->hasShapes());
    EXPECT_TRUE(view->canRedo());
    view->redo();
    EXPECT_TRUE(view->hasShapes());
}

TEST_F(ViewFixture, AClickIsATapAndAShortWobbleToo)
{
    use(QStringLiteral("Pen"));
    click({100, 100});
    press({200, 100});
    move({206, 104});
    release({206, 104});
    ASSERT_EQ(shapes().size(), 2);
    for (const QJsonValue &dot : shapes()) {
        EXPECT_EQ(dot[QStringLiteral("segments")].toArray().size(), dot == shapes()[0] ? 0 : 1);
        EXPECT_TRUE(dot[QStringLiteral("isFinished")].toBool());
    }
    EXPECT_EQ(shapes()[0][QStringLiteral("start")], point(100, 100));
}

TEST_F(ViewFixture, FollowsOneTouchFromTouchDown)
{
    use(QStringLiteral("Pen"));
    QSignalSpy ended(view.get(), &LimneryView::dragEnded);
    QTest::touchEvent(&window, touchscreen).press(0, QPoint(50, 200));
    QTest::touchEvent(&window, touchscreen).move(0, QPoint(100, 200));
    // A second finger changes nothing.
    QTest::touchEvent(&window, touchscreen).move(0, QPoint(150, 210)).press(1, QPoint(300, 50));
    QTest::touchEvent(&window, touchscreen).move(0, QPoint(200, 200)).move(1, QPoint(320, 80));
    QTest::touchEvent(&window, touchscreen).stationary(0).release(1, QPoint(320, 80));
    QTest::touchEvent(&window, touchscreen).release(0, QPoint(200, 200));

    ASSERT_EQ(shapes().size(), 1);
    const QJsonObject stroke = shapes()[0].toObject();
    EXPECT_EQ(stroke[QStringLiteral("start")], point(50, 200));
    const QJsonArray segments = stroke[QStringLiteral("segments")].toArray();
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[2].toObject()[QStringLiteral("b")], point(200, 200));
    EXPECT_EQ(ended.count(), 1);

    // A touch that goes down and up in place is a tap: a dot.
    QTest::touchEvent(&window, touchscreen).press(0, QPoint(300, 250));
    QTest::touchEvent(&window, touchscreen).release(0, QPoint(300, 250));
    ASSERT_EQ(shapes().size(), 2);
    EXPECT_EQ(shapes()[1][QStringLiteral("segments")].toArray().size(), 0);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(ViewFixture, AStoredDrawingKeepsItsSpaceWhenTheWindowChanges)
{
    // A drawing made at 800 x 600 over a photograph shown here at half that.
    auto stored = std::make_shared<Drawing>(QSizeF(800, 600));
    auto rect = std::make_shared<RectShape>();
    rect->setA({200, 200});
    rect->setB({400, 400});
    rect->setStrokeColor(std::nullopt);
    rect->setFillColor(colors::blue);
    stored->add(rect);
    const QByteArray json = writeDrawing(*stored).value();

    QSignalSpy toolChanged(view.get(), &LimneryView::toolChanged);
    use(QStringLiteral("Line"));
    ASSERT_TRUE(view->loadDrawing(json));
    EXPECT_EQ(view->drawingSize(), QSizeF(800, 600));
    EXPECT_FALSE(view->canUndo());
    EXPECT_EQ(toolChanged.count(), 2); // the switch, and the tool again with the new drawing

    QImage shot = window.grabWindow();
    EXPECT_EQ(shot.pixelColor(150, 150), QColor(Qt::blue));
    EXPECT_NE(shot.pixelColor(210, 150), QColor(Qt::blue));

    // Twice the window: the shape covers the same part of the picture.
    window.resize(800, 600);
    view->setSize(QSizeF(800, 600));
    ASSERT_TRUE(plumbrook::test::waitUntil([&] { return window.grabWindow().size() == QSize(800, 600); }));
    shot = window.grabWindow();
    EXPECT_EQ(shot.pixelColor(300, 300), QColor(Qt::blue));
    EXPECT_NE(shot.pixelColor(420, 300), QColor(Qt::blue));
    EXPECT_EQ(view->drawingSize(), QSizeF(800, 600));

    // A line drawn now lands in the drawing's own units.
    mouseDrag({{100, 100}, {120, 100}, {140, 100}});
    EXPECT_EQ(shapes()[1][QStringLiteral("b")], point(140, 100));

    EXPECT_FALSE(view->loadDrawing("{\"size\": [1, 2]}"));
    EXPECT_EQ(shapes().size(), 2);
    view->newDrawing();
    EXPECT_EQ(view->drawingSize(), QSizeF(800, 600));
    EXPECT_FALSE(view->hasShapes());
}

TEST_F(ViewFixture, TypesIntoTheTextEditorAndCommitsWithTheAdd)
{
    use(QStringLiteral("Text"));
    QSignalSpy away(view.get(), &LimneryView::tappedOutsideText);
    click({150, 120});
    LimneryTextEditor *editor = view->textEditor();
    ASSERT_TRUE(editor->isActive());
    QQuickItem *field = textField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(plumbrook::test::waitUntil([&] { return field->hasActiveFocus(); }));
    EXPECT_EQ(editor->font().family(), FontResolver::bundledFamily());

    typeText(QStringLiteral("Wet"));
    QTest::keyClick(&window, Qt::Key_Backspace);
    typeText(QStringLiteral("ll"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Well"));
    EXPECT_EQ(shapes()[0][QStringLiteral("text")], QStringLiteral("Well"));

    // An input-method composition does not reach the shape until it is committed.
    {
        QInputMethodEvent compose(QStringLiteral("ka"), {});
        QCoreApplication::sendEvent(field, &compose);
        EXPECT_EQ(field->property("preeditText").toString(), QStringLiteral("ka"));
        EXPECT_EQ(shapes()[0][QStringLiteral("text")], QStringLiteral("Well"));
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(" \u304b"));
        QCoreApplication::sendEvent(field, &commit);
        EXPECT_EQ(shapes()[0][QStringLiteral("text")], QString::fromUtf8("Well \u304b"));
    }

    click({350, 280});
    ASSERT_EQ(away.count(), 1);
    EXPECT_FALSE(editor->isActive());
    // The new shape and its first text are one step.
    view->undo();
    EXPECT_FALSE(view->hasShapes());
}

TEST_F(ViewFixture, TheEditorLiesWhereTheShapeDrawsItsText)
{
    use(QStringLiteral("Text"));
    click({200, 150});
    typeText(QStringLiteral("Mould"));
    QTest::keyClick(&window, Qt::Key_Tab);
    typeText(QStringLiteral("wet"));
    LimneryTextEditor *editor = view->textEditor();
    // The box, mapped onto the item, is the shape's box around its translation.
    const QJsonObject text = shapes()[0].toObject();
    const QJsonArray box = text[QStringLiteral("boundingRect")].toArray();
    const QPointF topLeft = editor->matrix().toTransform().map(QPointF(0, 0));
    EXPECT_NEAR(topLeft.x(), 200 + box[0].toArray()[0].toDouble(), 1e-9);
    EXPECT_NEAR(topLeft.y(), 150 + box[0].toArray()[1].toDouble(), 1e-9);
    EXPECT_NEAR(editor->boxSize().width(), box[1].toArray()[0].toDouble() + 3, 1e-9);

    // The typed text's ink and the drawn text's ink cover the same pixels.
    const QRect area = QRectF(topLeft, editor->boxSize()).toAlignedRect();
    // The controls reach over the text's corners: what they cover is left out.
    const QTransform toWindow = editor->matrix().toTransform();
    QList<QRectF> controls;
    for (const QRectF &control : {editor->deleteControl(), editor->resizeAndRotateControl(), editor->changeWidthControl()})
        controls.append(toWindow.mapRect(control).adjusted(-2, -2, 2, 2));
    const QImage editing = window.grabWindow().copy(area);
    click({20, 280});
    ASSERT_FALSE(editor->isActive());
    view->clearSelection();
    const QImage drawn = window.grabWindow().copy(area);
    // Red letters; the controls are black and white.
    auto isInk = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 120 && qBlue(p) < 120; };
    int differing = 0;
    int ink = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QPointF at = area.topLeft() + QPointF(x + 0.5, y + 0.5);
            if (std::any_of(controls.cbegin(), controls.cend(), [&](const QRectF &r) { return r.contains(at); }))
                continue;
            const bool a = isInk(editing.pixel(x, y));
            const bool b = isInk(drawn.pixel(x, y));
            ink += b ? 1 : 0;
            differing += a != b ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 40);
    EXPECT_LT(differing, ink / 4) << "ink " << ink;
}

// A Tab stops where the drawn text has its stop, so the editor breaks the lines where the shape
// draws them and its caret follows the drawn letters.
TEST_F(ViewFixture, TheEditorWrapsTextWithTabsAsTheShapeDrawsIt)
{
    use(QStringLiteral("Text"));
    click({200, 150});
    QQuickItem *field = textField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(plumbrook::test::waitUntil([&] { return field->hasActiveFocus(); }));
    for (const QString &word : {QStringLiteral("Damp"), QStringLiteral("N"), QStringLiteral("wall"), QStringLiteral("sill"),
                                QStringLiteral("3"), QStringLiteral("mm"), QStringLiteral("crack"), QStringLiteral("at"),
                                QStringLiteral("door")}) {
        typeText(word);
        QTest::keyClick(&window, Qt::Key_Tab);
    }
    typeText(QStringLiteral("frame"));
    const QJsonObject shape = shapes()[0].toObject();
    const QString text = shape[QStringLiteral("text")].toString();
    ASSERT_EQ(text.count(QLatin1Char('\t')), 9) << text.toStdString();
    const TextLayout drawn(text, shape[QStringLiteral("fontName")].toString(), shape[QStringLiteral("fontSize")].toDouble(),
                           shape[QStringLiteral("boundingRect")][1][0].toDouble());
    ASSERT_GT(drawn.lineCount(), 1) << "the text wraps";

    // The editor's lines, told apart by where its caret stands.
    const auto caret = [&](int position) {
        QRectF r;
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
        return r;
    };
    QStringList lines;
    int start = 0;
    for (int i = 1; i <= text.size(); ++i) {
        if (caret(i).y() > caret(start).y() + 1) {
            lines.append(text.mid(start, i - start));
            start = i;
        }
    }
    lines.append(text.mid(start));
    EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(), drawn.lines().join(QLatin1Char('|')).toStdString());
    // After each Tab the caret stands on one of the drawn text's stops.
    for (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0; tab = text.indexOf(QLatin1Char('\t'), tab + 1))
        EXPECT_NEAR(std::remainder(caret(int(tab) + 1).x(), TextLayout::tabStopDistance), 0, 0.5) << "after Tab " << tab;
}

TEST_F(ViewFixture, AFingerOnTheEditedTextMovesItAndATapKeepsTheKeyboard)
{
    use(QStringLiteral("Text"));
    click({200, 150});
    typeText(QStringLiteral("Crack"));
    QQuickItem *field = textField();
    ASSERT_TRUE(field);

    // A tap on the text itself: still editing, the caret where the finger was.
    QTest::touchEvent(&window, touchscreen).press(0, QPoint(190, 150));
    QTest::touchEvent(&window, touchscreen).release(0, QPoint(190, 150));
    EXPECT_TRUE(view->textEditor()->isActive());
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_LT(field->property("cursorPosition").toInt(), 5);

    // A drag that starts on the text moves it.
    QTest::touchEvent(&window, touchscreen).press(0, QPoint(200, 150));
    QTest::touchEvent(&window, touchscreen).move(0, QPoint(230, 140));
    QTest::touchEvent(&window, touchscreen).move(0, QPoint(260, 130));
    QTest::touchEvent(&window, touchscreen).release(0, QPoint(260, 130));
    EXPECT_EQ(shapes()[0][QStringLiteral("transform")][QStringLiteral("translation")], point(260, 130));
    EXPECT_TRUE(view->textEditor()->isActive());
    EXPECT_EQ(view->textEditor()->matrix().toTransform().map(QPointF(0, 0)).x(),
              260 + shapes()[0][QStringLiteral("boundingRect")][0][0].toDouble());
}

// A button or finger held on the edited text when the typing ends (Escape), the tool changes, the
// window loses the focus or the system cancels the touch: the press is given up as a cancelled drag
// (the text goes back where it was and is not opened again), and the canvas takes the next drag and
// the next tap as ever.
TEST_F(ViewFixture, APressHeldOnTheTextIsGivenUpWhenItIsCutShort)
{
    enum class Pointer { Mouse, Touch };
    enum class Cut { Escape, ToolChange, FocusLoss, TouchCancel };
    struct Case
    {
        const char *name;
        Pointer pointer;
        Cut cut;
        bool drags; // or held still, as a tap would be
        bool stillEditing;
    };
    const Case cases[] = {
        {"mouse held still, Escape", Pointer::Mouse, Cut::Escape, false, false},
        {"mouse dragging, Escape", Pointer::Mouse, Cut::Escape, true, false},
        {"finger held still, Escape", Pointer::Touch, Cut::Escape, false, false},
        {"mouse dragging, another tool", Pointer::Mouse, Cut::ToolChange, true, false},
        {"finger dragging, another tool", Pointer::Touch, Cut::ToolChange, true, false},
        {"mouse dragging, the window loses the focus", Pointer::Mouse, Cut::FocusLoss, true, true},
        {"finger dragging, the touch is cancelled", Pointer::Touch, Cut::TouchCancel, true, true},
    };
    QWindow elsewhere;
    elsewhere.resize(50, 50);
    const QPointF text(200, 150);
    const QPointF draggedTo(230, 160);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->newDrawing();
        use(QStringLiteral("Text"));
        click(text);
        typeText(QStringLiteral("Gap"));
        ASSERT_TRUE(view->textEditor()->isActive());
        const std::string placed = firstTranslation();

        const QPointF lastAt = c.drags ? draggedTo : text;
        if (c.pointer == Pointer::Mouse) {
            press(text);
            if (c.drags)
                move(draggedTo);
        } else {
            QTest::touchEvent(&window, touchscreen).press(0, text.toPoint());
            if (c.drags)
                QTest::touchEvent(&window, touchscreen).move(0, draggedTo.toPoint());
        }
        // Moving the text along (a finger's moves reach the items with the next frame).
        if (c.drags) {
            ASSERT_TRUE(plumbrook::test::waitUntil([&] {
                window.update();
                return firstTranslation() == "[230,160]";
            }));
        }

        switch (c.cut) {
        case Cut::Escape:
            ASSERT_TRUE(view->endTextEditing());
            break;
        case Cut::ToolChange:
            use(QStringLiteral("Ellipse"));
            break;
        case Cut::FocusLoss:
            elsewhere.show();
            elsewhere.requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
            break;
        case Cut::TouchCancel: {
            QTouchEvent cancel(QEvent::TouchCancel, touchscreen);
            QCoreApplication::sendEvent(&window, &cancel);
            break;
        }
        }
        if (c.pointer == Pointer::Mouse)
            release(lastAt);
        else
            QTest::touchEvent(&window, touchscreen).release(0, lastAt.toPoint());
        if (c.cut == Cut::FocusLoss) {
            elsewhere.hide();
            window.requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }

        EXPECT_EQ(firstTranslation(), placed);
        EXPECT_EQ(view->textEditor()->isActive(), c.stillEditing);
        EXPECT_EQ(shapes()[0][QStringLiteral("text")], QStringLiteral("Gap"));

        // The canvas goes on: a rectangle drag draws one, a tap with the text tool makes a text.
        use(QStringLiteral("Rectangle"));
        mouseDrag({{40, 200}, {80, 230}, {120, 260}});
        ASSERT_EQ(shapes().size(), 2);
        EXPECT_EQ(shapes()[1][QStringLiteral("type")], QStringLiteral("Rectangle"));
        use(QStringLiteral("Text"));
        click({320, 60});
        EXPECT_TRUE(view->textEditor()->isActive());
        EXPECT_EQ(shapes().size(), 3);
    }
}

TEST_F(ViewFixture, TheControlsResizeRotateWidenAndDeleteTheText)
{
    use(QStringLiteral("Text"));
    click({200, 150});
    typeText(QStringLiteral("Gap"));
    LimneryTextEditor *editor = view->textEditor();
    // Constant 36 points on screen, each reaching over its corner of the text.
    EXPECT_DOUBLE_EQ(editor->resizeAndRotateControl().width(), 36);
    const QSizeF box = editor->boxSize();
    EXPECT_DOUBLE_EQ(editor->deleteControl().right(), 18);
    EXPECT_DOUBLE_EQ(editor->deleteControl().bottom(), 15);
    EXPECT_DOUBLE_EQ(editor->resizeAndRotateControl().left(), box.width() - 13);
    EXPECT_DOUBLE_EQ(editor->resizeAndRotateControl().top(), box.height() - 14);
    EXPECT_DOUBLE_EQ(editor->changeWidthControl().left(), box.width() - 13);
    EXPECT_DOUBLE_EQ(editor->changeWidthControl().bottom(), 14);

    // Pull the resize-and-rotate control twice as far from the text's centre.
    const QPointF handle = controlCentre(editor->resizeAndRotateControl());
    const QPointF centre(200, 150);
    mouseDrag({handle, centre + (handle - centre) * 1.5, centre + (handle - centre) * 2});
    const QJsonObject transform = shapes()[0][QStringLiteral("transform")].toObject();
    EXPECT_NEAR(transform[QStringLiteral("scale")].toDouble(), 2, 0.05);
    EXPECT_NEAR(transform[QStringLiteral("rotation")].toDouble(), 0, 0.02);
    // The controls keep their size on screen.
    const QTransform m = editor->matrix().toTransform();
    EXPECT_NEAR(std::hypot(m.m11(), m.m12()) * editor->resizeAndRotateControl().width(), 36, 1e-3);

    // The width control fixes an explicit width.
    const QPointF widthHandle = controlCentre(editor->changeWidthControl());
    mouseDrag({widthHandle, widthHandle + QPointF(20, 0), widthHandle + QPointF(40, 0)});
    EXPECT_TRUE(shapes()[0].toObject().contains(QStringLiteral("explicitWidth")));

    // The delete control removes it.
    click(controlCentre(editor->deleteControl()));
    EXPECT_FALSE(view->hasShapes());
    EXPECT_FALSE(editor->isActive());
    view->undo();
    EXPECT_TRUE(view->hasShapes());
}

TEST_F(ViewFixture, SelectsMovesAndRemovesTheSelectedShape)
{
    use(QStringLiteral("Ellipse"));
    mouseDrag({{50, 50}, {100, 100}, {150, 150}});
    use(QStringLiteral("Selection"));
    QSignalSpy tapped(view.get(), &LimneryView::selectedShapeTapped);
    click({100, 100});
    EXPECT_TRUE(view->hasSelection());
    // The dashed outline, 4 outside the ellipse's box (47, 47, 106, 106).
    const QImage shot = window.grabWindow();
    int dark = 0;
    for (int y = 43; y < 157; ++y)
        dark += qGray(shot.pixel(43, y)) < 60 ? 1 : 0;
    EXPECT_GT(dark, 30);
    click({100, 100});
    ASSERT_EQ(tapped.count(), 1);
    EXPECT_FALSE(tapped[0][0].toBool());

    mouseDrag({{100, 100}, {150, 100}, {200, 120}});
    EXPECT_EQ(shapes()[0][QStringLiteral("transform")][QStringLiteral("translation")], point(100, 20));
    view->removeSelectedShape();
    EXPECT_FALSE(view->hasShapes());
    EXPECT_FALSE(view->hasSelection());
    view->undo();
    view->undo();
    EXPECT_EQ(shapes()[0].toObject().contains(QStringLiteral("transform")), false);
}

} // namespace
} // namespace limnery::quick
