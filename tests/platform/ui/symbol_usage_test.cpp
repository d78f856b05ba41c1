// Every symbol name written in the app's QML resolves to a glyph. Names are
// found where the screens write them: a SystemImage's `name`, properties whose
// names end in "symbol" or "icon" (any case), and SystemSymbols.glyph("…").
#include "platform/ui/SystemSymbols.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

struct Usage
{
    QString file;
    QString name;
};

QStringList literalsIn(QStringView expression)
{
    static const QRegularExpression literal(QStringLiteral(R"re("([^"\\]*)")re"));
    QStringList names;
    auto it = literal.globalMatch(expression);
    while (it.hasNext())
        names.append(it.next().captured(1));
    return names;
}

QList<Usage> symbolUsages()
{
    static const QRegularExpression symbolProperty(
        QStringLiteral(R"re(\b\w*(?:[sS]ymbol|[iI]con)\s*:\s*([^\n;]*))re"));
    static const QRegularExpression systemImageName(
        QStringLiteral(R"re(SystemImage\s*\{[^{}]*?\bname\s*:\s*([^\n;]*))re"));
    static const QRegularExpression glyphCall(QStringLiteral(R"re(SystemSymbols\.glyph\(\s*("[^"]*"))re"));

    QList<Usage> usages;
    QDirIterator files(QStringLiteral(":/"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Qt's own modules live in the resources too.
        if (path.startsWith(QStringLiteral(":/qt-project.org")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto *pattern : {&symbolProperty, &systemImageName, &glyphCall}) {
            auto it = pattern->globalMatch(text);
            while (it.hasNext()) {
                const auto names = literalsIn(it.next().captured(1));
                for (const QString &name : names)
                    usages.append({path, name});
            }
        }
    }
    return usages;
}

TEST(SymbolUsage, EveryNameInTheAppsQmlResolves)
{
    const QList<Usage> usages = symbolUsages();
    // The back arrow and the picker sheet's camera are always among them.
    ASSERT_GE(usages.size(), 2);
    for (const Usage &usage : usages) {
        if (usage.name.isEmpty())
            continue;
        EXPECT_TRUE(symbolGlyph(usage.name).has_value())
            << "unknown symbol \"" << usage.name.toStdString() << "\" in " << usage.file.toStdString();
    }
}

} // namespace
} // namespace plumbrook
