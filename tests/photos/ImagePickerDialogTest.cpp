// The picker as a person uses it on a desktop without a native file dialog: the library opens
// the Qt Widgets file dialog, the person selects files in it with the mouse and presses "Open".
#include "TestImages.h"
#include "TestSupport.h"

#include "photos/ImageSource.h"
#include "photos/ImageSources.h"
#include "photos/PickedImages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)

namespace plumbrook {
namespace {

using test::waitUntil;

enum class Gesture { CtrlClickEach, ShiftClickRange };

struct Case
{
    const char *name;
    bool isMultiple;
    Gesture gesture;
    QList<int> expectedWidths;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class PickerInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::useAppStyle();
        ASSERT_TRUE(folder.isValid());
        // The first is the largest, so it finishes decoding last.
        ASSERT_TRUE(test::writeSolidImage(folder.filePath(QStringLiteral("a.jpg")), Qt::red, 2400, 1800));
        ASSERT_TRUE(test::writeSolidImage(folder.filePath(QStringLiteral("b.png")), Qt::green, 31, 20));
        ASSERT_TRUE(test::writeSolidImage(folder.filePath(QStringLiteral("c.jpg")), Qt::blue, 32, 20));
        QFile notes(folder.filePath(QStringLiteral("b-notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));

        engine.addImportPath(QStringLiteral(":/"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Plumbrook.Photos
            Window {
                width: 390; height: 844; visible: true
                ImagePickerView { objectName: "picker" }
            }
        )", QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_NE(window, nullptr) << qPrintable(component.errorString());
        picker = window->findChild<QObject *>(QStringLiteral("picker"));
        ASSERT_NE(picker, nullptr);
    }


    static QStringList namesShown(QAbstractItemView *view)
    {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        return names;
    }

    /**
     * Shows `path` in the dialog and returns its view (list or details) once it lists `names`
     * in that order, laid out: the folder is read and sorted in the background.
     */
    static QAbstractItemView *showFolder(QFileDialog *dialog, const QString &path, const QStringList &names)
    {
        dialog->setDirectory(path);
        QAbstractItemView *view = nullptr;
        const bool shown = waitUntil([&] {
            view = nullptr;
            for (const char *name : {"listView", "treeView"}) {
                auto *candidate = dialog->findChild<QAbstractItemView *>(QLatin1String(name));
                if (candidate && candidate->isVisible())
                    view = candidate;
            }
            if (!view || view->rootIndex().data(QFileSystemModel::FilePathRole).toString() != path
                || namesShown(view) != names)
                return false;
            for (int row = 0; row < names.size(); ++row) {
                if (view->visualRect(view->model()->index(row, 0, view->rootIndex())).isEmpty())
                    return false;
            }
            return true;
        });
        if (!shown && view)
            ADD_FAILURE() << "the dialog lists " << qPrintable(namesShown(view).join(u' '));
        return shown ? view : nullptr;
    }

    static void click(QAbstractItemView *view, const QString &name, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                                           Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(name);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(found.first()).center());
    }

    static QPushButton *openButton(QFileDialog *dialog)
    {
        return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
    }

    /**
     * Opens the library for one or several photographs, selects from a.jpg to c.jpg by
     * `gesture`, presses "Open" and returns the widths of the pictures delivered.
     */
    void pick(bool isMultiple, Gesture gesture, QList<int> &widths)
    {
        QSignalSpy picked(picker, SIGNAL(imagePicked(QVariant)));
        picker->setProperty("imageSource", QVariant::fromValue(ImageSource::photos(isMultiple)));

        // The dialog belongs to the platform's dialog helper, which may free it once it closes.
        QPointer<QFileDialog> dialog = test::shownFileDialog();
        ASSERT_TRUE(dialog) << "the library opens a file dialog";
        EXPECT_EQ(dialog->fileMode(), isMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Photos"));

        // Only pictures are offered, sorted by name.
        QAbstractItemView *view = showFolder(dialog, folder.path(),
                                             {QStringLiteral("a.jpg"), QStringLiteral("b.png"), QStringLiteral("c.jpg")});
        ASSERT_NE(view, nullptr);

        click(view, QStringLiteral("a.jpg"));
        if (gesture == Gesture::CtrlClickEach) {
            click(view, QStringLiteral("b.png"), Qt::ControlModifier);
            click(view, QStringLiteral("c.jpg"), Qt::ControlModifier);
        } else {
            click(view, QStringLiteral("c.jpg"), Qt::ShiftModifier);
        }
        ASSERT_TRUE(openButton(dialog)->isEnabled());
        QTest::mouseClick(openButton(dialog), Qt::LeftButton);

        ASSERT_TRUE(picked.wait(20000));
        QCoreApplication::processEvents();
        ASSERT_EQ(picked.count(), 1);
        const auto result = picked.at(0).at(0).value<PickedImages>();
        EXPECT_EQ(result.failedCount(), 0);
        for (const QImage &image : result.images())
            widths.append(image.width());
        EXPECT_TRUE(!dialog || !dialog->isVisible());
        EXPECT_TRUE(waitUntil([this] { return !picker->property("imageSource").isValid(); }))
            << "the sheet clears its source";
    }

    QTemporaryDir folder;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QObject *picker = nullptr;
};

class ImagePickerDialog : public PickerInWindow, public ::testing::WithParamInterface<Case>
{
};

TEST_P(ImagePickerDialog, SelectionInTheDialogIsDeliveredWholeAndInOrder)
{
    QList<int> widths;
    ASSERT_NO_FATAL_FAILURE(pick(GetParam().isMultiple, GetParam().gesture, widths));
    EXPECT_EQ(widths, GetParam().expectedWidths);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, ImagePickerDialog,
    ::testing::Values(Case{"SeveralByCtrlClick", true, Gesture::CtrlClickEach, {2400, 31, 32}},
                      Case{"SeveralByShiftClick", true, Gesture::ShiftClickRange, {2400, 31, 32}},
                      // One at most: the last click wins.
                      Case{"OneByCtrlClick", false, Gesture::CtrlClickEach, {32}},
                      Case{"OneByShiftClick", false, Gesture::ShiftClickRange, {32}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST_F(PickerInWindow, EachPresentationStartsInTheLibraryWithNothingSelected)
{
    QList<int> widths;
    ASSERT_NO_FATAL_FAILURE(pick(true, Gesture::ShiftClickRange, widths));
    ASSERT_EQ(widths.size(), 3);

    // "Import" next: no file of the batch is offered again, so "Open" cannot bring in three.
    picker->setProperty("imageSource", QVariant::fromValue(ImageSource::photos(false)));
    QFileDialog *dialog = test::shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(dialog->selectedFiles().isEmpty()) << qPrintable(dialog->selectedFiles().join(u' '));
    EXPECT_FALSE(openButton(dialog)->isEnabled());
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath().toStdString(),
              QFileInfo(ImageSources::libraryFolder().toLocalFile()).canonicalFilePath().toStdString());
}

// On a phone's, a tablet's and a laptop's window alike the dialog stands inside the window, its
// buttons in view.
TEST_F(PickerInWindow, TheLibraryFitsTheWindowAtEverySize)
{
    for (const QSize size : {QSize(390, 844), QSize(820, 1180), QSize(1366, 900)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        ASSERT_TRUE(test::settle(window.get()));
        picker->setProperty("imageSource", QVariant::fromValue(ImageSource::photos(true)));
        QPointer<QFileDialog> dialog = test::shownFileDialog();
        ASSERT_TRUE(dialog);
        test::expectDialogWithin(dialog, window->geometry());
        dialog->reject();
        ASSERT_TRUE(waitUntil([this] { return !picker->property("imageSource").isValid(); }));
    }
}

} // namespace
} // namespace plumbrook
