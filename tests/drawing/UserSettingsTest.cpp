/*
 * Tests how UserSettings starts, stores values and notifies its delegate. A fresh instance must
 * report the canvas defaults. Each setter notifies the delegate only when the value really
 * changes, and setters still store values when no delegate is set. The recording delegate adds one
 * tag per callback, so a test can compare the exact sequence of notifications, and it keeps the
 * last stroke colour it received.
 */
#include "TestSupport.h"

namespace limnery::test {
namespace {

class RecordingSettingsDelegate : public UserSettingsDelegate
{
public:
    std::vector<std::string> calls;
    std::optional<Color> lastStroke;
    void userSettingsDidChangeStrokeColor(UserSettings &, std::optional<Color> c) override
    {
        calls.emplace_back("stroke");
        lastStroke = c;
    }
    void userSettingsDidChangeFillColor(UserSettings &, std::optional<Color>) override { calls.emplace_back("fill"); }
    void userSettingsDidChangeStrokeWidth(UserSettings &, double) override { calls.emplace_back("width"); }
    void userSettingsDidChangeFontName(UserSettings &, const QString &) override { calls.emplace_back("font"); }
    void userSettingsDidChangeFontSize(UserSettings &, double) override { calls.emplace_back("size"); }
};

TEST(UserSettings, StartsWithTheCanvasValues)
{
    const UserSettings settings;
    EXPECT_EQ(settings.strokeColor(), colors::blue);
    EXPECT_EQ(settings.fillColor(), colors::yellow);
    EXPECT_EQ(settings.strokeWidth(), 20);
    EXPECT_EQ(settings.fontName(), QStringLiteral("Helvetica Neue"));
    EXPECT_EQ(settings.fontSize(), 24);
}

TEST(UserSettings, NotifiesOnlyRealChangesAfterStoring)
{
    UserSettings settings;
    auto delegate = std::make_shared<RecordingSettingsDelegate>();
    settings.setDelegate(delegate);

    // Every setter repeats the current default here, so none may notify. The fill is given as raw
    // components, not as colors::yellow, and still counts as unchanged.
    settings.setStrokeColor(colors::blue);
    settings.setFillColor(Color{1, 1, 0, 1});
    settings.setStrokeWidth(20);
    settings.setFontName(QStringLiteral("Helvetica Neue"));
    settings.setFontSize(24);
    EXPECT_TRUE(delegate->calls.empty());

    // Clearing the stroke twice notifies only once, because the second call matches the stored
    // empty value.
    settings.setStrokeColor(std::nullopt);
    settings.setStrokeColor(std::nullopt);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"stroke"});
    EXPECT_FALSE(delegate->lastStroke.has_value());
    EXPECT_FALSE(settings.strokeColor().has_value());

    settings.setStrokeColor(colors::red);
    settings.setFillColor(std::nullopt);
    settings.setStrokeWidth(20.5);
    settings.setFontName(QStringLiteral("Marker Felt"));
    settings.setFontSize(30);
    // The earlier "stroke" tag is still there. Each real change adds one tag in call order, and
    // 20.5 counts as a change from 20.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"stroke", "stroke", "fill", "width", "font", "size"}));
    EXPECT_EQ(delegate->lastStroke, colors::red);
}

TEST(UserSettings, WithoutADelegateJustStores)
{
    // No delegate is set, so these setters only store their values.
    UserSettings settings;
    settings.setStrokeWidth(3);
    settings.setFillColor(std::nullopt);
    EXPECT_EQ(settings.strokeWidth(), 3);
    EXPECT_FALSE(settings.fillColor().has_value());
}

} // namespace
} // namespace limnery::test
