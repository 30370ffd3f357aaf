#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

#include <functional>

// The application's colour scheme from "view.theme": "dark" and "light" choose it, any
// other text follows the desktop's light or dark appearance, also when the desktop switches
// while the application runs. Applies a dark or light palette to the whole application and
// announces changes, so every window, pop-out and plot follows.
class Theme final : public QObject {
    Q_OBJECT
public:
    static Theme& shared();

    // Takes the platform palette as the "system" reference and starts following the key and
    // the desktop's theme changes; the file and colour panels are the application's own, which
    // follow it.
    void install();
    bool isDark() const { return dark_; }
    // How the desktop's appearance is read after it changes; the default reads the platform's
    // palette. Tests stand in for the desktop with their own reader (empty: the default).
    void setSystemDarknessReader(std::function<bool()> reader);

    // "dark" / "light" decide; anything else uses systemIsDark.
    static bool effectiveDark(const QString& themeRaw, bool systemIsDark);
    static bool paletteIsDark(const QPalette& palette);
    static QPalette darkPalette();
    static QPalette lightPalette();

    // The canvas colours of the plots, the pop-outs and the capture pane.
    static QColor darkCanvasColor() { return QColor::fromRgbF(0.012f, 0.014f, 0.018f); }
    static QColor lightCanvasColor() { return QColor::fromRgbF(0.965f, 0.965f, 0.97f); }
    QColor canvasColor() const { return dark_ ? darkCanvasColor() : lightCanvasColor(); }
    QColor accentColor() const;

signals:
    void schemeChanged(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void systemThemeChanged();
    bool platformPaletteIsDark();

    bool installed_ = false;
    bool dark_ = false;
    bool systemDark_ = false;
    std::function<bool()> systemDarknessReader_;
};
