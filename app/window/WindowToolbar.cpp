/*
 * Builds the window's toolbar once and keeps its actions in step with the bridge client, the
 * window and two user-default keys. On each refresh, inputs() gathers a snapshot,
 * ToolbarState::compute derives each control's title, help, enabled and checked state, and apply()
 * copies them onto the actions. Log Data and Log are actions shown through their own tool buttons,
 * which copy the toolbar's icon size and button style. Icons that depend on state (the pause
 * symbol and the Log Data dot) are rebuilt only when the value cached in pauseIcon_ or logDataOn_
 * differs. RailKeys receives the button widgets for arrow-key navigation.
 */
#include "app/window/WindowToolbar.h"

#include "app/appearance/WindowPreferences.h"
#include "app/window/AskingToolButton.h"
#include "app/window/DocumentWindow.h"
#include "app/window/ToggleToolButton.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "widgets/PaletteFollower.h"
#include "widgets/RailKeys.h"
#include "widgets/SymbolIcons.h"

#include <QAction>
#include <QWidget>

namespace WP = WindowPreferences;

namespace {

// The help text serves as both tooltip and status tip. Checked state is applied only to checkable
// actions, so for the others it is ignored.
void apply(QAction* action, const ToolbarControlState& state) {
    action->setText(state.title);
    action->setIconText(state.title);
    action->setEnabled(state.enabled);
    action->setToolTip(state.help);
    action->setStatusTip(state.help);
    if (action->isCheckable())
        action->setChecked(state.checked);
}

} // namespace

WindowToolbar::WindowToolbar(DocumentWindow& window)
    : QToolBar(QStringLiteral("Toolbar"), &window), window_(window) {
    setObjectName(QStringLiteral("windowToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(18, 18));
    // Hiding the toolbar's own show/hide action, together with the blocked context menu, leaves no
    // built-in way to hide the toolbar.
    toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::PreventContextMenu);

    // The lambdas capture the window by pointer. The window is the toolbar's Qt parent, so it
    // outlives these actions.
    DocumentWindow* w = &window_;
    addGraph_ = addAction(SymbolIcons::icon("plus"_symbol), QStringLiteral("Add Graph"),
                          [w] { w->bridge().addPlotPane(); });
    // Pause flips the bridge's current paused state rather than reading the action's, so a pause
    // started elsewhere is resumed by one click.
    pause_ = addAction(SymbolIcons::icon("pause.fill"_symbol), QStringLiteral("Pause"),
                       [w] { w->bridge().setPlotPaused(!w->bridge().isPlotPaused()); });
    // The window's logging switch: its button shows the logging in force until the window
    // switches it (a question may come first). Dressed like the toolbar's own buttons.
    auto* logDataButton = new AskingToolButton(this);
    logDataButton->setAutoRaise(true);
    logDataButton->setFocusPolicy(Qt::NoFocus);
    logDataButton->setIconSize(iconSize());
    logDataButton->setToolButtonStyle(toolButtonStyle());
    connect(this, &QToolBar::iconSizeChanged, logDataButton, &QToolButton::setIconSize);
    connect(this, &QToolBar::toolButtonStyleChanged, logDataButton,
            &QToolButton::setToolButtonStyle);
    // addWidget returns the toolbar's action for the button. Making it checkable and the button's
    // default action lets apply() drive the button's text, checked state and enabled state.
    logData_ = addWidget(logDataButton);
    logData_->setText(QStringLiteral("Log Data"));
    logData_->setCheckable(true);
    logDataButton->setDefaultAction(logData_);
    // The button reports the state the user asked for and leaves the switch to the window. The
    // checked mark changes only when refresh() sees the window's new state.
    connect(logDataButton, &AskingToolButton::asked, this,
            [w](bool on) { w->setDataLoggingEnabled(on); });
    // The action triggered by other means than its button asks the same.
    connect(logData_, &QAction::triggered, this, [this, w](bool checked) {
        // Undoes Qt's automatic toggle, so the action keeps showing the logging in force until
        // dataLoggingChanged triggers a refresh.
        logData_->setChecked(!checked);
        w->setDataLoggingEnabled(checked);
    });
    // The dot is tinted with the text colour, so a theme switch redraws it.
    followPalette(this, [this] { applyLogDataIcon(); });
    connect_ = addAction(SymbolIcons::icon("cable.connector"_symbol), QStringLiteral("Connect"),
                         [w] { w->activateConnectionButton(); });
    settings_ = addAction(SymbolIcons::icon("gearshape"_symbol), QStringLiteral("Settings"),
                          [w] { w->setShowingPlotSettings(true); });
    // The expanding spacer pushes the Log button to the toolbar's right edge.
    auto* spring = new QWidget(this);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spring);
    log_ = new QAction(SymbolIcons::icon("text.alignleft"_symbol), QStringLiteral("Log"), this);
    log_->setCheckable(true);
    // Dressed like the toolbar's own buttons; its own class tells its state as a value.
    logButton_ = new ToggleToolButton(this);
    logButton_->setDefaultAction(log_);
    logButton_->setAutoRaise(true);
    logButton_->setIconSize(iconSize());
    logButton_->setToolButtonStyle(toolButtonStyle());
    connect(this, &QToolBar::iconSizeChanged, logButton_, &QToolButton::setIconSize);
    connect(this, &QToolBar::toolButtonStyleChanged, logButton_, &QToolButton::setToolButtonStyle);
    addWidget(logButton_);
    // The Log action only stores showLogPanel. The UserDefaults connection below then refreshes
    // the toolbar, which takes the checked state from that stored value.
    connect(log_, &QAction::triggered, this, [](bool checked) {
        WP::setInterfaceVisibility(UserDefaults::shared(), WP::showLogPanel, checked);
    });
    // widgetForAction returns the custom button for logData_ and may return nullptr for an action
    // with no widget; such entries are dropped before RailKeys gets the list.
    QList<QWidget*> buttons;
    for (QAction* action : {addGraph_, pause_, logData_, connect_, settings_})
        buttons << widgetForAction(action);
    buttons << logButton_;
    buttons.removeAll(nullptr);
    keys_ = new RailKeys(this, buttons, {});

    connect(&window_, &DocumentWindow::windowStateChanged, this, &WindowToolbar::refresh);
    connect(&window_, &DocumentWindow::dataLoggingChanged, this, &WindowToolbar::refresh);
    // Only the two keys that inputs() reads cause a refresh; other default changes are ignored.
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == WP::distractionFree || key == WP::showLogPanel)
            refresh();
    });
    refresh();
}

QWidget* WindowToolbar::tabStop() const {
    // A hidden toolbar offers no Tab stop; otherwise RailKeys decides which button takes it.
    return isVisible() ? keys_->stop() : nullptr;
}

ToolbarInputs WindowToolbar::inputs() const {
    const BridgeClient& b = window_.bridge();
    ToolbarInputs in;
    in.plotPaneCount = int(b.plotPanes().size());
    in.isPlotPaused = b.isPlotPaused();
    in.isInspectionMode = b.isInspectionMode();
    in.statusState = b.linkStatusState();
    in.isDataLoggingEnabled = window_.isDataLoggingEnabled();
    in.canControlDataLogging = window_.canControlDataLogging();
    in.distractionFree = WP::boolValue(UserDefaults::shared(), WP::distractionFree);
    in.showLogPanel = WP::boolValue(UserDefaults::shared(), WP::showLogPanel);
    return in;
}

void WindowToolbar::refresh() {
    const ToolbarState s = ToolbarState::compute(inputs());
    apply(addGraph_, s.addGraph);
    apply(pause_, s.pause);
    // pauseIcon_ starts empty, so the first refresh always sets the pause icon; after that the
    // icon is rebuilt only when its symbol name changes.
    if (s.pause.icon != pauseIcon_) {
        pauseIcon_ = s.pause.icon;
        pause_->setIcon(SymbolIcons::icon(pauseIcon_));
    }
    apply(logData_, s.logData);
    // The dot is redrawn only when logging flips. A palette change redraws it through the follower
    // set in the constructor.
    if (logDataOn_ != s.logData.checked) {
        logDataOn_ = s.logData.checked;
        applyLogDataIcon();
    }
    apply(connect_, s.connect);
    apply(settings_, s.settings);
    apply(log_, s.log);
    // The Log button's accessible value comes from the computed state, apart from the action's own
    // checked state.
    logButton_->setAccessibleValue(s.logAccessibilityValue);
}

void WindowToolbar::applyLogDataIcon() {
    // The dot: primary colour while logging, secondary while off.
    QColor color = palette().color(QPalette::WindowText);
    // Half opacity marks logging as off; full WindowText marks it as on.
    if (!logDataOn_)
        color.setAlphaF(0.5f);
    logData_->setIcon(SymbolIcons::icon("circle.fill"_symbol, color));
}
