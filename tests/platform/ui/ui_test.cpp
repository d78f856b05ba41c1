/*
 * Covers small UI platform pieces: a pooled image response answering once per request, the mapping
 * of symbol names to glyphs in the embedded font with a warning for unknown names, and
 * activeWindowScene() picking the active visible window. Tests that depend on queued signals or on
 * window activation turn the event loop by hand with processEvents.
 */
#include "platform/ui/PooledImageResponse.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/SystemSymbols.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QRawFont>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>

namespace plumbrook {
namespace {

// A zoom asks for each page at every step: a request given up before its turn is never drawn, so
// the pool goes on to the size shown; each response answers once, drawn or given up.
TEST(PooledImageResponse, ARequestGivenUpBeforeItsTurnIsNotDrawnAndEachAnswersOnce)
{
    QThreadPool pool;
    // With one thread, passed can only run after first returns, which leaves the test time to
    // cancel it while it is still queued.
    pool.setMaxThreadCount(1);
    QSemaphore started;
    QSemaphore release;
    std::atomic<int> drawn{0};
    PooledImageResponse first(
        pool, [&] {
            // The semaphores keep the first job inside the pool until the test releases it, after
            // passed has been queued and cancelled.
            started.release();
            release.acquire();
            ++drawn;
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            return picture;
        },
        QStringLiteral("not drawn"));
    // Waits up to 10 seconds for the first job to be running, so the pool is known to be busy.
    ASSERT_TRUE(started.tryAcquire(1, 10000));
    PooledImageResponse passed(pool, [&] { ++drawn; return QImage(4, 4, QImage::Format_RGB32); }, QStringLiteral("not drawn"));
    QSignalSpy firstAnswered(&first, &QQuickImageResponse::finished);
    QSignalSpy passedAnswered(&passed, &QQuickImageResponse::finished);
    // Cancelled while still queued: its function must never run, yet it still emits finished once.
    passed.cancel();
    release.release();
    pool.waitForDone();
    // Lets the finished signals queued from the pool thread be delivered before the counts are
    // read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn.load(), 1);
    EXPECT_EQ(passedAnswered.count(), 1);
    EXPECT_EQ(firstAnswered.count(), 1);
    EXPECT_EQ(passed.textureFactory(), nullptr);
    // The caller owns the texture factory it is handed, hence the unique_ptr.
    std::unique_ptr<QQuickTextureFactory> texture(first.textureFactory());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->image().pixelColor(0, 0), QColor(Qt::red));

    // The error-only constructor still answers through the event loop, after one processEvents.
    PooledImageResponse refused(QStringLiteral("Not a photograph: x"));
    QSignalSpy refusedAnswered(&refused, &QQuickImageResponse::finished);
    QCoreApplication::processEvents();
    EXPECT_EQ(refusedAnswered.count(), 1);
    EXPECT_EQ(refused.errorString(), QStringLiteral("Not a photograph: x"));
}

TEST(SystemSymbols, EveryMappedGlyphExistsInTheEmbeddedFont)
{
    const QString family = symbolFontFamily();
    ASSERT_FALSE(family.isEmpty());
    QFont font(family);
    font.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    // A matching family name rules out a substituted font, whose supportsCharacter answers would
    // say nothing about the embedded one.
    ASSERT_EQ(raw.familyName(), family);
    for (const QString &name : symbolNames()) {
        const auto glyph = symbolGlyph(name);
        ASSERT_TRUE(glyph.has_value()) << name.toStdString();
        EXPECT_TRUE(raw.supportsCharacter(*glyph)) << name.toStdString();
    }
}

TEST(SystemSymbols, NamesTheScreensUseResolve)
{
    // Symbols named by the screens, the pickers, the toasts and the settings.
    const char *const names[] = {
        "camera", "camera.fill", "photo", "photo.fill", "photo.on.rectangle",
        "photo.on.rectangle.angled", "pencil", "pencil.line", "pencil.and.outline",
        "chevron.right", "info.circle", "plus", "trash", "gear", "doc.richtext",
        "square.and.arrow.up", "square.and.arrow.down", "mic", "mic.fill", "mic.circle.fill",
        "checkmark.circle", "xmark.circle", "xmark.circle.fill", "calendar", "magnifyingglass",
        "envelope", "lasso.badge.sparkles", "arrow.backward",
    };
    for (const char *name : names)
        EXPECT_TRUE(symbolGlyph(QString::fromLatin1(name)).has_value()) << name;
}

TEST(SystemSymbols, UnknownNamesFailLoudly)
{
    for (const char *name : {"", "Trash", "trash ", "camera.fil", "no.such.symbol"})
        EXPECT_FALSE(symbolGlyph(QString::fromLatin1(name)).has_value()) << name;

    // qInstallMessageHandler takes a plain function pointer, so the lambda can't capture; warnings
    // is static and is cleared first.
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type == QtWarningMsg)
            warnings.append(msg);
    });
    SystemSymbols symbols;
    const QString glyph = symbols.glyph(QStringLiteral("no.such.symbol"));
    // The previous handler is restored straight after glyph(), so only that call's warnings are
    // counted.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(glyph.isEmpty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.constFirst().contains(QStringLiteral("no.such.symbol")));
}

TEST(ActiveWindowScene, IsTheActiveVisibleWindowOrNone)
{
    // With no window shown there is no scene.
    EXPECT_EQ(activeWindowScene(), nullptr);

    QWindow background;
    QWindow foreground;
    background.show();
    foreground.show();
    foreground.requestActivate();
    QCoreApplication::processEvents();
    ASSERT_TRUE(foreground.isActive());
    EXPECT_EQ(activeWindowScene(), &foreground);

    // Hiding both leaves no active visible window, so the result goes back to null.
    foreground.hide();
    background.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(activeWindowScene(), nullptr);
}

} // namespace
} // namespace plumbrook
