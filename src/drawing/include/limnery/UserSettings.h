#pragma once

#include "limnery/Color.h"

#include <QString>

#include <memory>
#include <optional>

namespace limnery {

class UserSettings;

/** Told of each real change of the user settings, after the new value is stored; every method may be left empty. */
class UserSettingsDelegate
{
public:
    virtual ~UserSettingsDelegate() = default;
    virtual void userSettingsDidChangeStrokeColor(UserSettings &, std::optional<Color>) {}
    virtual void userSettingsDidChangeFillColor(UserSettings &, std::optional<Color>) {}
    virtual void userSettingsDidChangeStrokeWidth(UserSettings &, double) {}
    virtual void userSettingsDidChangeFontName(UserSettings &, const QString &) {}
    virtual void userSettingsDidChangeFontSize(UserSettings &, double) {}
};

/**
 * The user's current drawing choices, which new shapes and restyled shapes
 * take. A setter notifies only when the value really changes (colours and
 * numbers compared exactly, none equal to none). GUI thread only.
 */
class UserSettings
{
public:
    /** The canvas's starting values: blue, yellow, 20, "Helvetica Neue", 24. */
    explicit UserSettings(std::optional<Color> strokeColor = colors::blue,
                          std::optional<Color> fillColor = colors::yellow,
                          double strokeWidth = 20.0,
                          QString fontName = QStringLiteral("Helvetica Neue"),
                          double fontSize = 24.0);
    UserSettings(const UserSettings &) = delete;
    UserSettings &operator=(const UserSettings &) = delete;

    /** Held weakly: an expired delegate is not called. */
    void setDelegate(std::weak_ptr<UserSettingsDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<UserSettingsDelegate> delegate() const { return m_delegate.lock(); }

    std::optional<Color> strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<Color> color);
    std::optional<Color> fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<Color> color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);
    const QString &fontName() const { return m_fontName; }
    void setFontName(const QString &name);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);

private:
    // Stores the value; tells the delegate only when it differs from the old one.
    template <typename T, typename Arg>
    void assign(T &field, const T &value, void (UserSettingsDelegate::*notify)(UserSettings &, Arg));

    std::weak_ptr<UserSettingsDelegate> m_delegate;
    std::optional<Color> m_strokeColor;
    std::optional<Color> m_fillColor;
    double m_strokeWidth;
    QString m_fontName;
    double m_fontSize;
};

} // namespace limnery
