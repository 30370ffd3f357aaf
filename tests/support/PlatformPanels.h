#pragma once

#include <QStringList>

class QPlatformTheme;

// The desktop's own panels, as a platform theme offers them (a GTK desktop's file chooser and
// colour picker): while one lives, a file or colour panel that the application leaves to the
// platform is not drawn by Qt but handed to this stand-in, which notes its title and cancels it
// on the next turn, as a user would. Such a panel follows the desktop's look, not the
// application's own theme. Everything else of the platform's theme is left as it was.
class PlatformPanels {
public:
    PlatformPanels();
    ~PlatformPanels();
    PlatformPanels(const PlatformPanels&) = delete;
    PlatformPanels& operator=(const PlatformPanels&) = delete;

    // The titles of the panels handed to the platform so far.
    const QStringList& shown() const { return shown_; }

private:
    friend class StandInTheme;
    QPlatformTheme* previous_;
    QPlatformTheme* standIn_;
    QStringList shown_;
};
