// The panels of a window in the dark theme are dark: on a desktop whose platform offers panels of
// its own (a GTK desktop's file chooser and colour picker, light whatever the application's
// theme), File > Save, Open... and Export... and a trace colour of the settings sheet come up as
// the application's own panels, drawn in its theme.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/document/DocumentController.h"
#include "sidebar/PlotSettingsWindow.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PlatformPanels.h"
#include "tests/support/UserSteps.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

class PanelThemeTest : public WindowTest {
protected:
    RealWindowParts parts;
    DocumentController controller;

    void SetUp() override {
        WindowTest::SetUp();
        DocumentController::Prompts prompts;
        prompts.askSaveChanges = [](CorvaneDocument*, QWidget*) {
            return DocumentController::SaveAnswer::discard;
        };
        controller.setPrompts(prompts);
        openWindowsThrough(controller);
        commands.setTargetWindowProvider([this] { return controller.commandTargetWindow(); });
        Theme::shared().install();
        UserDefaults::shared().setValue(WindowPreferences::theme, QStringLiteral("dark"));
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        UserDefaults::shared().setValue(WindowPreferences::theme, QStringLiteral("system"));
        closeWindows(); // before the controller
        WindowTest::TearDown();
    }

    // A new untitled window whose recording holds data, active as the user would have it.
    DocumentWindow* openUntitledWithData() {
        DocumentWindow* w = WindowTest::openUntitledWithData(controller);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // The file or colour panel the application drew itself, shown.
    static QDialog* shownPanel() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((qobject_cast<QFileDialog*>(top) || qobject_cast<QColorDialog*>(top)) &&
                top->isVisible())
                return static_cast<QDialog*>(top);
        return nullptr;
    }
};

} // namespace

TEST_F(PanelThemeTest, EveryPanelOfADarkWindowIsDarkWhereThePlatformOffersItsOwn) {
    ASSERT_TRUE(Theme::shared().isDark());
    struct Case {
        const char* what;
        std::function<void(DocumentWindow*)> open;
    };
    const auto command = [this](const char* title) {
        return [this, title](DocumentWindow* w) {
            QAction* action = menuAction(*w, QString::fromLatin1(title));
            ASSERT_TRUE(action);
            action->trigger();
            scheduler.runPending();
        };
    };
    const Case cases[] = {
        {"Save", command("Save")},
        {"Open...", command("Open...")},
        {"Export...", command("Export...")},
        {"a trace colour of the settings sheet",
         [this](DocumentWindow* w) {
             w->setShowingPlotSettings(true);
             scheduler.runPending();
             QCoreApplication::processEvents();
             auto* sheet = w->findChild<PlotSettingsWindow*>();
             ASSERT_TRUE(sheet);
             QToolButton* well = nullptr;
             for (QToolButton* button : sheet->findChildren<QToolButton*>())
                 if (button->accessibleName() == QStringLiteral("Dark trace 1"))
                     well = button;
             ASSERT_TRUE(well);
             well->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformPanels platform;
        DocumentWindow* w = openUntitledWithData();
        bool dark = false;
        UserSteps steps;
        steps.then([&] { c.open(w); });
        steps.when([&] { return shownPanel() || !platform.shown().isEmpty(); },
                   std::string(c.what) + "'s panel", [&] {
                       if (QDialog* panel = shownPanel()) {
                           dark = Theme::paletteIsDark(panel->palette());
                           panel->reject();
                       }
                   });
        ASSERT_TRUE(steps.run());
        EXPECT_TRUE(platform.shown().isEmpty())
            << "left to the platform, in its own look: " << platform.shown().join(", ").toStdString();
        EXPECT_TRUE(dark) << "no dark panel of the application's own came up";
        w->setShowingPlotSettings(false);
        w->close();
        scheduler.runPending();
        QCoreApplication::processEvents();
    }
}
