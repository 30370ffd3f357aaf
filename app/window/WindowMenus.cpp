#include "app/window/WindowMenus.h"

#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneCommands.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/window/CloseShortcut.h"
#include "app/window/DocumentContentView.h"
#include "app/window/DocumentWindow.h"
#include "app/window/MenuShortcutPriority.h"
#include "app/window/StatusBarVisibility.h"
#include "app/window/ToolbarState.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace WP = WindowPreferences;

namespace {

UserDefaults& defaults() {
    return UserDefaults::shared();
}

// Which other windows of a document window answer a menu item's key (see lendKeys).
const char* const keyScopeProperty = "corvaneKeyScope";
// windowAndPanel: a window command that a save's panel also answers for its window.
enum class KeyScope { window, application, ownWindowOnly, windowAndPanel };

void setKeyScope(QAction* action, KeyScope scope) {
    action->setProperty(keyScopeProperty, int(scope));
}

KeyScope keyScope(const QAction* action) {
    const QVariant scope = action->property(keyScopeProperty);
    return scope.isValid() ? KeyScope(scope.toInt()) : KeyScope::window;
}

// The platform's keys for a standard command, or `fallback` where its key scheme has none.
QList<QKeySequence> keysOr(QKeySequence::StandardKey command, const QKeySequence& fallback) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    if (keys.isEmpty())
        keys.append(fallback);
    return keys;
}

// A check item bound to a user default; visibility items read through distraction-free.
QAction* boundToggle(QMenu* menu, const QString& title, const QString& key, bool visibility,
                     const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    auto read = [key, visibility] {
        return visibility ? WP::interfaceVisibility(defaults(), key)
                          : WP::boolValue(defaults(), key);
    };
    action->setChecked(read());
    QObject::connect(action, &QAction::triggered, action, [key, visibility](bool checked) {
        if (visibility)
            WP::setInterfaceVisibility(defaults(), key, checked);
        else
            defaults().setValue(key, checked);
    });
    QObject::connect(&defaults(), &UserDefaults::changed, action,
                     [action, read](const QString&) { action->setChecked(read()); });
    return action;
}

// Checked while this window's bar shows, a failure's included, so unchecking always hides it.
void statusBarToggle(QMenu* menu, StatusBarVisibility& visibility) {
    QAction* action = menu->addAction(QStringLiteral("Show Status Bar"));
    action->setCheckable(true);
    action->setChecked(visibility.shown());
    QObject::connect(action, &QAction::triggered, &visibility,
                     [&visibility](bool checked) { visibility.setWanted(checked); });
    QObject::connect(&visibility, &StatusBarVisibility::shownChanged, action, &QAction::setChecked);
}

} // namespace

void WindowMenus::install(DocumentWindow& window, DocumentController* controller,
                          CorvaneCommands& commands) {
    QMenuBar* bar = window.menuBar();
    CorvaneCommands* c = &commands;
    DocumentWindow* w = &window;

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    if (controller) {
        setKeyScope(file->addAction(QStringLiteral("New"), QKeySequence::New, controller,
                                    [controller] { controller->newDocument(); }),
                    KeyScope::application);
        setKeyScope(file->addAction(QStringLiteral("Open..."), QKeySequence::Open, controller,
                                    [controller, w] { controller->openWithDialog(w); }),
                    KeyScope::application);
        file->addSeparator();
        // From a pop-out, the save's questions and notes go over the pop-out. Pressed over a
        // save's panel, Save and Save As follow once the save has ended.
        setKeyScope(file->addAction(QStringLiteral("Save"), QKeySequence::Save, w,
                                    [controller, w] {
                                        controller->saveCommand(&w->document(), w->dialogParent(),
                                                                false);
                                    }),
                    KeyScope::windowAndPanel);
        QAction* saveAs = file->addAction(QStringLiteral("Save As..."), w, [controller, w] {
            controller->saveCommand(&w->document(), w->dialogParent(), true);
        });
        // Desktops without a key scheme of their own leave Save As without a key.
        saveAs->setShortcuts(keysOr(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        setKeyScope(saveAs, KeyScope::windowAndPanel);
    }
    file->addSeparator();
    // Pressed over a save's panel, the Export panel follows once the save has ended.
    setKeyScope(file->addAction(QStringLiteral("Export..."), QKeySequence(Qt::CTRL | Qt::Key_E), c,
                                [c] { c->postShowExportPanel(); }),
                KeyScope::windowAndPanel);
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close"), w, [w] { w->close(); });
    close->setShortcuts(CloseShortcut::keys());
    setKeyScope(close, KeyScope::ownWindowOnly);
    if (controller) {
        QAction* quit = file->addAction(QStringLiteral("Quit"), controller,
                                        [controller] { controller->quit(); });
        // Desktops without a key scheme of their own leave Quit without a key.
        quit->setShortcuts(keysOr(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
        setKeyScope(quit, KeyScope::application);
    }

    QMenu* device = bar->addMenu(QStringLiteral("&Device"));
    device->addAction(QStringLiteral("Connect to Device..."), QKeySequence(Qt::CTRL | Qt::Key_K), c,
                      [c] { c->postShowDevicePicker(); });
    // The toolbar's Connect button disconnects while connected; the keyboard gets it here. A
    // window that is not connected ignores it, as windows ignore other commands that do not
    // apply to them.
    device->addAction(QStringLiteral("Disconnect"), w, [w] {
        if (ToolbarState::shouldConnectButtonDisconnect(w->bridge().isInspectionMode(),
                                                        w->bridge().linkStatusState()))
            w->bridge().disconnectDevice();
    });
    device->addAction(QStringLiteral("Refresh Device List"),
                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_R), c,
                      [c] { c->postRefreshDeviceList(); });
    device->addSeparator();
    device->addAction(QStringLiteral("Toggle Log Data"),
                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), c,
                      [c] { c->postToggleDataLogging(); });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    boundToggle(view, QStringLiteral("Distraction-Free"), WP::distractionFree, false,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    view->addAction(QStringLiteral("Find Setting"), QKeySequence(Qt::CTRL | Qt::Key_F), c,
                    [c] { c->postFocusRPCSearch(); });
    view->addSeparator();
    boundToggle(view, QStringLiteral("Show Toolbar"), WP::showToolbar, true,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    statusBarToggle(view, window.content().statusBarVisibility());
    boundToggle(view, QStringLiteral("Show Streams Sidebar"), WP::showStreamSidebar, true,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    boundToggle(view, QStringLiteral("Show Log Pane"), WP::showLogPanel, true);
    view->addSeparator();
    boundToggle(view, QStringLiteral("Show Stream Details"), WP::showStreamDetails, false);
    boundToggle(view, QStringLiteral("Show Setting Details"), WP::showRPCDetails, false);
    boundToggle(view, QStringLiteral("Show Plot Key"), WP::showPlotKey, false);

    QMenu* plot = bar->addMenu(QStringLiteral("&Plot"));
    // The toolbar's Add Graph for the keyboard; past the most graphs the session adds none.
    plot->addAction(QStringLiteral("Add Graph"), w, [w] { w->bridge().addPlotPane(); });
    plot->addAction(QStringLiteral("Toggle Pause"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), c,
                    [c] { c->postTogglePlotPause(); });
    setKeyScope(plot->addAction(QStringLiteral("Settings..."),
                                QKeySequence(Qt::CTRL | Qt::Key_Comma), c,
                                [c] { c->postShowPlotSettings(); }),
                KeyScope::application);

    new MenuShortcutPriority(window);
}

void WindowMenus::lendKeys(DocumentWindow& owner, QWidget& window, LentKeys keys) {
    for (QAction* action : owner.menuBar()->findChildren<QAction*>()) {
        if (action->shortcuts().isEmpty())
            continue;
        const KeyScope scope = keyScope(action);
        const bool lent =
            scope == KeyScope::application ||
            ((scope == KeyScope::window || scope == KeyScope::windowAndPanel) &&
             keys == LentKeys::allButClose) ||
            (scope == KeyScope::windowAndPanel && keys == LentKeys::applicationWideAndClose) ||
            (scope == KeyScope::ownWindowOnly && keys == LentKeys::applicationWideAndClose);
        // The action itself, so its key acts exactly as in the document window; Qt triggers
        // it while any window it is added to is the active one.
        if (lent)
            window.addAction(action);
    }
    new MenuShortcutPriority(window);
}
