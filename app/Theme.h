#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

// The application's colour scheme from "view.theme": "dark" and "light" choose it, any
// other text follows the platform's own palette. Applies a dark or light palette to the
// whole application and announces changes, so every window, pop-out and plot follows.
class Theme final : public QObject {
    Q_OBJECT
public:
    static Theme& shared();

    // Takes the platform palette as the "system" reference and starts following the key.
    void install();
    bool isDark() const { return dark_; }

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

private:
    void apply();

    bool installed_ = false;
    bool dark_ = false;
    QPalette systemPalette_;
};
