#include "app/appearance/Theme.h"

#include "app/appearance/CorvaneStyle.h"
#include "app/appearance/WindowPreferences.h"
#include "core/UserDefaults.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>

Theme& Theme::shared() {
    static Theme theme;
    return theme;
}

bool Theme::paletteIsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

bool Theme::effectiveDark(const QString& themeRaw, bool systemIsDark) {
    if (themeRaw == QStringLiteral("dark"))
        return true;
    if (themeRaw == QStringLiteral("light"))
        return false;
    return systemIsDark;
}

QPalette Theme::darkPalette() {
    QPalette p;
    // The dark window background is the plots' canvas colour.
    const QColor window = darkCanvasColor();
    const QColor base(0x16, 0x17, 0x1a);
    const QColor text(0xe8, 0xe8, 0xea);
    const QColor disabled(0x7a, 0x7c, 0x82);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x24, 0x25, 0x29));
    p.setColor(QPalette::ToolTipBase, QColor(0x2b, 0x2c, 0x30));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x2b, 0x2c, 0x31));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x3a, 0x3b, 0x40));
    p.setColor(QPalette::Midlight, QColor(0x30, 0x31, 0x36));
    p.setColor(QPalette::Mid, QColor(0x25, 0x26, 0x2a));
    p.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x12));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7e, 0xd8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xf2));
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x40, 0x42, 0x48));
    return p;
}

QPalette Theme::lightPalette() {
    QPalette p;
    const QColor text(0x1d, 0x1d, 0x1f);
    const QColor disabled(0x9a, 0x9a, 0xa0);
    p.setColor(QPalette::Window, QColor(0xec, 0xec, 0xee));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf4, 0xf6));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xf2));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf7));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe6));
    p.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xbe));
    p.setColor(QPalette::Dark, QColor(0x9c, 0x9c, 0xa2));
    p.setColor(QPalette::Shadow, QColor(0x70, 0x70, 0x74));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x1f, 0x5f, 0xc0));
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    // A control that takes no input draws no accent.
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xc4, 0xc4, 0xca));
    return p;
}

QColor Theme::accentColor() const {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void Theme::install() {
    if (installed_)
        return;
    installed_ = true;
    QApplication::setStyle(new CorvaneStyle);
    // A desktop's own panels (a GTK file chooser or colour picker) keep the desktop's look
    // whatever the theme chosen here: every panel is drawn by the application, in its theme.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    systemDark_ = paletteIsDark(QApplication::palette());
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == WindowPreferences::theme)
            apply();
    });
    // Qt 6.4 has no colour-scheme signal; a desktop theme switch reaches every window as a
    // ThemeChange event.
    qApp->installEventFilter(this);
    apply();
}

void Theme::setSystemDarknessReader(std::function<bool()> reader) {
    systemDarknessReader_ = std::move(reader);
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    // One event per platform window; the widget that a window shows gets it again.
    if (event->type() == QEvent::ThemeChange && watched->isWindowType())
        systemThemeChanged();
    return false;
}

void Theme::systemThemeChanged() {
    systemDark_ = systemDarknessReader_ ? systemDarknessReader_() : platformPaletteIsDark();
    apply();
}

bool Theme::platformPaletteIsDark() {
    // Without a palette of the application's own, Qt falls back to the platform's, which
    // follows the desktop; it is read that way, and the theme's palette is set again after.
    QApplication::setPalette(QPalette());
    return paletteIsDark(QApplication::palette());
}

void Theme::apply() {
    const QString raw =
        UserDefaults::shared().stringValue(WindowPreferences::theme, QStringLiteral("system"));
    const bool dark = effectiveDark(raw, systemDark_);
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
    const bool changed = dark != dark_;
    dark_ = dark;
    if (changed)
        emit schemeChanged(dark);
}
