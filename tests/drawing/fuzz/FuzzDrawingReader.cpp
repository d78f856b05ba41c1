// Feeds arbitrary bytes to the document reader, in both modes, and checks what
// every accepted document must satisfy: a strict read agrees with a lenient
// one, what was read writes and reads back equal, and it renders.

#include "limnery/Limnery.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void ignoreMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

[[noreturn]] void failure(const char *what)
{
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ignoreMessages);
    static int argc = 1;
    static char name[] = "limnery_fuzz_reader";
    static char *argv[] = {name, nullptr};
    // Text layout needs it. Never destroyed: the fuzzer leaves through exit(),
    // after the thread storage that the application's destructor would use.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace limnery;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto lenient = readDrawing(bytes, {DecodingMode::Lenient});
    const auto strict = readDrawing(bytes, {DecodingMode::Strict});
    if (strict.hasValue() && (!lenient.hasValue() || !lenient.value()->equals(*strict.value())))
        failure("a strict read succeeded where the lenient one differs");
    if (!lenient.hasValue())
        return 0;
    const Drawing &drawing = *lenient.value();

    const auto written = writeDrawing(drawing);
    if (!written.hasValue())
        failure("a document that read could not be written");
    const auto again = readDrawing(written.value(), {DecodingMode::Strict});
    if (!again.hasValue() || !again.value()->equals(drawing))
        failure("a written document did not read back equal");

    // Small, like a thumbnail: whatever the stored size and coordinates.
    (void)render(drawing, QSizeF(48, 36));
    return 0;
}
