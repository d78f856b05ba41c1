/*
 * Tests the image editor's view model against a real canvas view and a key-value store kept in a
 * temporary folder. The first test checks the palette's colour codes and how hex colour text is
 * parsed. The EditorViewModel fixture builds editors that, once the canvas is attached, apply the
 * stored stroke colour, fill colour and stroke width to it and write each later choice back to the
 * store. EditorLoading adds a white photograph and an annotation file in Documents. It checks that
 * saving waits for the stored drawing, hands its JSON out through a signal, and never overwrites a
 * drawing that fails to read.
 */
#include "TestSupport.h"

#include "foundation/files/FileUtility.h"
#include "photos/AnnotatedRendering.h"
#include "photos/ImageEditorViewModel.h"
#include "platform/keyvalue/KeyValueStore.h"

#include <LimneryView.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace plumbrook {
namespace {

using limnery::quick::LimneryView;

TEST(ColorCode, FormatsThePaletteAndParsesCodes)
{
    // One entry per palette index, in order; std::nullopt marks an index that has no storable
    // code, such as index 1, which the settings test shows to be black.
    const QList<std::optional<QString>> expected = {
        QStringLiteral("FF0000FF"), std::nullopt, std::nullopt, QStringLiteral("FF8000FF"),
        QStringLiteral("FFFF00FF"), QStringLiteral("00FF00FF"), QStringLiteral("0000FFFF"),
        QStringLiteral("800080FF"), QStringLiteral("996633FF"), std::nullopt, std::nullopt,
    };
    // The palette and the expected list must have the same length, or the loop below would compare
    // against the wrong indices.
    ASSERT_EQ(ImageEditorViewModel::annotationColors().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ImageEditorViewModel::colorCode(i), expected.at(i));
    }

    struct Case { const char *text; std::optional<QColor> color; };
    const Case cases[] = {
        {" #ff8000ff \n", QColor(255, 128, 0, 255)},
        {"FF8000", QColor(255, 128, 0)},
        {"80008080", QColor(128, 0, 128, 128)},
        {"FF800", std::nullopt},
        {"FF8000FF00", std::nullopt},
        {"", std::nullopt},
        // The digits before the first other character are read as one number.
        {"FFZZZZ", QColor(0, 0, 0xff)},
        {"ZZZZZZ", QColor(0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ImageEditorViewModel::parseColorCode(QString::fromLatin1(c.text)), c.color);
    }
}

class EditorViewModel : public ::testing::Test
{
protected:
    // Each test gets its own settings file inside the temporary folder, so values set by one test
    // are not seen by the next.
    void SetUp() override { settings = std::make_unique<KeyValueStore>(dir.filePath(QStringLiteral("prefs.json"))); }

    // Attaching the canvas is what makes the editor push its colours and width onto it, so every
    // check of the canvas has to come after setCanvas.
    std::unique_ptr<ImageEditorViewModel> makeEditor()
    {
        auto model = std::make_unique<ImageEditorViewModel>(*settings, FileUtility::shared());
        model->setCanvas(&canvas);
        return model;
    }

    QTemporaryDir dir;
    std::unique_ptr<KeyValueStore> settings;
    // A fixture member, so it outlives every editor a test body creates and destroys.
    LimneryView canvas;
};

TEST_F(EditorViewModel, StartsWithRedStrokeClearFillAndWidth3)
{
    auto editor = makeEditor();
    EXPECT_EQ(canvas.strokeColor(), QColor(Qt::red));
    EXPECT_TRUE(canvas.fillColor().isValid());
    EXPECT_EQ(canvas.fillColor().alpha(), 0);
    EXPECT_EQ(canvas.strokeWidth(), 3);
    EXPECT_EQ(canvas.fontName(), QStringLiteral("Marker Felt"));
    EXPECT_FALSE(editor->canSave()) << "nothing is installed yet";
}

TEST_F(EditorViewModel, RestoresAndRemembersSettings)
{
    // Surrounding spaces and the leading '#' are tolerated, and a six-digit code is read as
    // opaque: the canvas gets (255, 128, 0).
    settings->set(QStringLiteral("strokeColorKey"), QStringLiteral(" #ff8000ff "));
    settings->set(QStringLiteral("fillColorKey"), QStringLiteral("0000FF"));
    settings->set(QStringLiteral("strokeWidthKey"), 10.0);
    {
        auto editor = makeEditor();
        EXPECT_EQ(canvas.strokeColor(), QColor(255, 128, 0));
        EXPECT_EQ(canvas.fillColor(), QColor(Qt::blue));
        // A stored width of 10 sits at index 3 of the offered widths. The two cycles below reach
        // 12 and then wrap to 3, so 12 is the last entry and 3 the first.
        EXPECT_EQ(editor->strokeWidthIndex(), 3);
        EXPECT_EQ(canvas.strokeWidth(), 10);

        // Widths cycle 12, 3 and each is remembered.
        editor->cycleStrokeWidth();
        EXPECT_EQ(canvas.strokeWidth(), 12);
        editor->cycleStrokeWidth();
        EXPECT_EQ(canvas.strokeWidth(), 3);
        EXPECT_EQ(settings->doubleValue(QStringLiteral("strokeWidthKey")), 3.0) << "stored as a number";

        // Black has no code: it is used here, and forgotten.
        editor->colorPicked(1, QStringLiteral("strokeColorKey"));
        EXPECT_EQ(canvas.strokeColor(), QColor(Qt::black));
        EXPECT_FALSE(settings->object(QStringLiteral("strokeColorKey")));
        // No fill colour: none here, and the clear colour next time.
        editor->colorPicked(ImageEditorViewModel::noColorIndex, QStringLiteral("fillColorKey"));
        EXPECT_FALSE(canvas.fillColor().isValid());
        EXPECT_FALSE(settings->object(QStringLiteral("fillColorKey")));
        // Index 7 is stored as its code "800080FF", and the next editor reads it back as (128, 0,
        // 128).
        editor->colorPicked(7, QStringLiteral("fillColorKey"));
        EXPECT_EQ(settings->stringValue(QStringLiteral("fillColorKey")), QStringLiteral("800080FF"));
    }
    // A width of 4 is written after the first editor is gone, so only the new editor reads it.
    settings->set(QStringLiteral("strokeWidthKey"), 4.0);
    LimneryView second;
    ImageEditorViewModel next(*settings, FileUtility::shared());
    next.setCanvas(&second);
    // The stroke key was removed when black was picked, so the new editor falls back to red.
    EXPECT_EQ(second.strokeColor(), QColor(Qt::red));
    EXPECT_EQ(second.fillColor(), QColor(128, 0, 128));
    EXPECT_EQ(second.strokeWidth(), 3) << "a width that is not offered falls back to the first";
}

TEST_F(EditorViewModel, AWidthStoredAsTextByAnEarlierVersionStillReads)
{
    // Text that reads as a number is used as the width. "wide" does not read, and a stored integer
    // is not taken as a width, so both fall back to 3.
    const std::pair<KeyValueStore::Value, double> cases[] = {
        {QStringLiteral("7"), 7}, {QStringLiteral("12"), 12}, {QStringLiteral("wide"), 3}, {qint64(10), 3}};
    for (const auto &[stored, width] : cases) {
        settings->set(QStringLiteral("strokeWidthKey"), stored);
        LimneryView view;
        ImageEditorViewModel editor(*settings, FileUtility::shared());
        editor.setCanvas(&view);
        EXPECT_EQ(view.strokeWidth(), width) << width;
    }
}

/** Loading the stored drawing of a photograph in Documents. */
class EditorLoading : public EditorViewModel
{
protected:
    void SetUp() override
    {
        EditorViewModel::SetUp();
        test::resetDocuments();
        const FileUtility &files = FileUtility::shared();
        photoPath = files.documentPath(FileUtility::imagesFolder, QStringLiteral("P.jpeg"));
        FileUtility::createParentDirectoryIfNeeded(photoPath);
        // 400 by 300 matches the size recorded in the stored drawing used by the save test.
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(photoPath, "JPEG"));
        record.id = QStringLiteral("P");
        record.location = QUrl::fromLocalFile(photoPath);
        annotationPath = files.annotationPath(QStringLiteral("P"));
        FileUtility::createParentDirectoryIfNeeded(annotationPath);
    }

    void writeAnnotation(const QByteArray &bytes)
    {
        QFile file(annotationPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<ImageEditorViewModel> loadEditor()
    {
        auto editor = makeEditor();
        editor->setImageModel(record);
        editor->load();
        // EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
        // value; a caller whose load timed out still gets the editor.
        EXPECT_TRUE(test::waitUntil([&] { return editor->isLoaded(); }));
        return editor;
    }

    QString photoPath;
    QString annotationPath;
    ImageListItemModel record;
};

TEST_F(EditorLoading, SaveWaitsForTheStoredDrawingAndHandsBackItsJson)
{
    const QByteArray stored = R"({"size": [400, 300], "shapes": [{"type": "Rectangle", "id": "R", "a": [10, 10], "b": [90, 90], "strokeWidth": 3}]})";
    writeAnnotation(stored);
    auto editor = makeEditor();
    editor->setImageModel(record);
    QSignalSpy saved(editor.get(), &ImageEditorViewModel::saveDrawing);
    QSignalSpy closed(editor.get(), &ImageEditorViewModel::closeRequested);
    editor->load();
    // At this point the stored drawing has not yet been placed on the canvas, so this request must
    // not emit saveDrawing; the spy count of 1 checked later proves that.
    editor->requestSave(); // before the drawing is installed: ignored
    EXPECT_FALSE(editor->canSave());
    ASSERT_TRUE(test::waitUntil([&] { return editor->canSave(); }));
    EXPECT_TRUE(strictShapeDecoding());
    EXPECT_TRUE(canvas.hasShapes());

    editor->requestSave();
    ASSERT_TRUE(test::waitUntil([&] { return closed.size() == 1; }));
    ASSERT_EQ(saved.size(), 1);
    const QByteArray json = saved.at(0).at(0).toByteArray();
    EXPECT_TRUE(json.contains("\"Rectangle\""));
    // After handing off the JSON the editor stays in the Saving state and asks to be closed
    // exactly once.
    EXPECT_EQ(editor->saveState(), ImageEditorViewModel::EditingState::Saving);
}

TEST_F(EditorLoading, AnEmptyDrawingIsHandedBackAsNothing)
{
    auto editor = loadEditor();
    ASSERT_TRUE(editor->canSave());
    QSignalSpy saved(editor.get(), &ImageEditorViewModel::saveDrawing);
    editor->requestSave();
    ASSERT_TRUE(test::waitUntil([&] { return saved.size() == 1; }));
    // No annotation file exists, so the empty canvas is emitted as an invalid QVariant rather than
    // as JSON for an empty drawing.
    EXPECT_FALSE(saved.at(0).at(0).isValid());
}

TEST_F(EditorLoading, AStoredDrawingThatDoesNotReadIsNeverSavedOver)
{
    // One file that is not valid JSON, and one that is valid JSON but names a shape type the
    // editor does not know; both must leave the editor read-only with a notice.
    for (const QByteArray &bad : {QByteArray("{broken"),
                                  QByteArray(R"({"size": [4, 3], "shapes": [{"type": "Blob", "id": "B"}]})")}) {
        SCOPED_TRACE(bad.toStdString());
        writeAnnotation(bad);
        auto editor = loadEditor();
        QSignalSpy saved(editor.get(), &ImageEditorViewModel::saveDrawing);
        EXPECT_TRUE(editor->isReadOnly());
        EXPECT_FALSE(editor->notice().isEmpty());
        EXPECT_FALSE(editor->canSave());
        editor->requestSave();
        editor->clearDrawings();
        // The predicate never holds, so this only runs the event loop for 50 ms, giving any queued
        // save time to arrive before the spy and the file are checked.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_TRUE(saved.isEmpty());
        QFile file(annotationPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bad);
    }
}

TEST_F(EditorLoading, AMissingPhotographKeepsLoading)
{
    ASSERT_TRUE(QFile::remove(photoPath));
    auto editor = makeEditor();
    editor->setImageModel(record);
    editor->load();
    // Runs events for 200 ms; without the photograph the editor never reports itself loaded, so
    // saving stays disabled.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(editor->isLoaded());
    EXPECT_FALSE(editor->canSave());
}

} // namespace
} // namespace plumbrook
