/*
 * Opens, reuses and closes a document window's top-level pop-outs for plot panes, sliders and
 * capture panes. Each kind lives in its own map from key to a guarded PopoutWindow pointer, and
 * every opening goes through the template open() and every closing by key through closeKey(). A
 * PopoutWindow wraps one content widget, deletes itself once closed, and reports activation and
 * closing through the onActivated and onClose callbacks that open() installs. Those callbacks keep
 * the maps and the plotPopoutsChanged signal in step. made_ lists every pop-out ever made, so
 * destroyAll() can delete those still alive after the keyed closes.
 */
#include "app/window/PopoutWindows.h"

#include "widgets/FirstStop.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/window/CloseShortcut.h"
#include "app/window/DocumentWindow.h"
#include "app/window/PlotPaneView.h"
#include "app/window/WindowCascade.h"
#include "app/window/WindowMenus.h"
#include "app/window/WindowParts.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "widgets/PaletteFollower.h"
#include "widgets/SymbolIcons.h"
#include "widgets/WindowHold.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// A pop-out is a window of its own for a screen reader, as a document window is (a plain
// top-level widget would read as a part of some other window).
QAccessibleInterface* popoutAccessibleFactory(const QString&, QObject* object) {
    // Only PopoutWindow gets the Window role here; returning nullptr for every other object leaves
    // it to the other factories and Qt's default interfaces.
    if (auto* popout = qobject_cast<PopoutWindow*>(object))
        return new QAccessibleWidget(popout, QAccessible::Window);
    return nullptr;
}

} // namespace

// ---- PopoutWindow ----

PopoutWindow::PopoutWindow(QWidget* content, QSize minimumSize, bool)
    : QWidget(nullptr, Qt::Window), content_(content) {
    // The factory is process-wide, so it is installed once, by the first pop-out made, however
    // many windows follow.
    static std::once_flag accessibleAsWindow;
    std::call_once(accessibleAsWindow,
                   [] { QAccessible::installFactory(popoutAccessibleFactory); });
    // One asked for while the plain widget was being made reads as a plain widget: made again.
    if (QAccessibleInterface* early = QAccessible::queryAccessibleInterface(this);
        early && early->role() != QAccessible::Window)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
    // With delete-on-close the window frees itself, so the QPointer entries in the maps and in
    // made_ turn null rather than dangle.
    setAttribute(Qt::WA_DeleteOnClose);
    CloseShortcut::install(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 36, 36, 36);
    content_->setParent(this);
    layout->addWidget(content_);
    // Never smaller than the content needs, so its fields are never drawn over each other.
    setMinimumSize(minimumSize.expandedTo(layout->minimumSize()));
    resize(900, 560);
    // Placed by its client area, as document windows are, so pop-outs can step aside from
    // one another before they are shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The rectangle is 900 by 560 with its top-left half that size above and left of the
        // area's centre, so the window starts centred. For example, an area at the origin 1920 by
        // 1040 wide has its centre at (959, 519) and the window's top-left at (509, 239).
        setGeometry(QRect(area.center() - QPoint(450, 280), QSize(900, 560)));
    }
}

void PopoutWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only a change that leaves this window active matters; deactivations and other change events
    // pass through untouched.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // The first-stop ring is given on the first activation only; later activations keep whatever
    // focus the user left.
    if (!activatedOnce_) {
        activatedOnce_ = true;
        // The window opens on its first stop as Tab reaches it, ringed, whichever way the
        // activation hands the focus in (after this event).
        QMetaObject::invokeMethod(
            this,
            [this] {
                QWidget* first = focusWidget();
                // The window itself and widgets that Tab cannot reach, such as click-focus ones,
                // get no ring.
                if (first && first != this && (first->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                    FirstStop::give(first);
            },
            Qt::QueuedConnection);
    }
    // Runs on every activation, the first included, so the document window hears of each one.
    if (onActivated)
        onActivated();
}

// When the close is held back, the handler returns before onClose, so the map entry and signal are
// only touched once the window really closes.
void PopoutWindow::closeEvent(QCloseEvent* event) {
    // A question over the pop-out, or a drag out of its plot, runs its loop: the pop-out would
    // take it along. It closes once that has returned.
    if (WindowHold::closeOnceReleased(*this, *event))
        return;
    // The callback is moved out and cleared before it runs, so a second close event cannot run it
    // again.
    if (onClose) {
        auto callback = std::move(onClose);
        onClose = nullptr;
        callback();
    }
    event->accept();
}

// The 36-pixel margin around the content shows this theme colour.
void PopoutWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::shared().canvasColor());
}

namespace {

// The plot pop-out's content: the pane with the window's id, or "Plot Closed".
class PlotPopoutView final : public QWidget {
public:
    // A stacked layout with two pages: the live pane view and the "Plot Closed" page, switched by
    // refresh().
    PlotPopoutView(DocumentWindow& window, std::int64_t paneId) : window_(window), paneId_(paneId) {
        stack_ = new QStackedLayout(this);
        pane_ = new PlotPaneView(window_, paneId_, PlotPaneView::Place::popout, this);
        stack_->addWidget(pane_);
        closed_ = new QWidget(this);
        auto* column = new QVBoxLayout(closed_);
        column->addStretch(1);
        auto* icon = new QLabel(closed_);
        // Redrawn on each palette change: the symbol in the text colour at 60% opacity.
        followPalette(icon, [icon] {
            QColor dim = icon->palette().color(QPalette::WindowText);
            dim.setAlphaF(0.6f);
            icon->setPixmap(SymbolIcons::pixmap("chart.xyaxis.line"_symbol, 40, dim,
                                                icon->devicePixelRatioF()));
        });
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* title = new QLabel(QStringLiteral("Plot Closed"), closed_);
        title->setObjectName(QStringLiteral("plotClosedTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() + 4);
        font.setBold(true);
        title->setFont(font);
        column->addWidget(title);
        auto* description =
            new QLabel(QStringLiteral("This plot is no longer available."), closed_);
        description->setTextFormat(Qt::PlainText);
        description->setAlignment(Qt::AlignCenter);
        column->addWidget(description);
        column->addStretch(1);
        stack_->addWidget(closed_);
        BridgeClient& bridge = window_.bridge();
        // Pane list changes, session state changes and the window's per-pane choices all re-run
        // refresh(), so the pop-out follows the pane or shows it gone.
        connect(&bridge, &BridgeClient::plotPanesChanged, this, [this] { refresh(); });
        connect(&bridge, &BridgeClient::stateChanged, this, [this] { refresh(); });
        connect(&window_, &DocumentWindow::paneChoicesChanged, this, [this] { refresh(); });
        refresh();
    }

    bool showsClosed() const { return stack_->currentWidget() == closed_; }

    // Searches the session's pane list by id; if the pane is not there, the closed page is shown
    // and the view is left as it was.
    void refresh() {
        const auto& panes = window_.bridge().plotPanes();
        auto it = std::find_if(panes.begin(), panes.end(),
                               [this](const PlotPaneSelection& p) { return p.id == paneId_; });
        if (it == panes.end()) {
            stack_->setCurrentWidget(closed_);
            return;
        }
        stack_->setCurrentWidget(pane_);
        // A copy: the update hands the pane's plot width to the session, which then replaces
        // its list of panes.
        const PlotPaneSelection pane = *it;
        // Index 0 of a one-pane stack with no shared reservation; a pop-out place makes the view
        // work out its own reservation and label room, and carriesTimeAxis is true so it draws the
        // time labels.
        pane_->update(pane, 0, 1, 0, true);
    }

private:
    DocumentWindow& window_;
    std::int64_t paneId_;
    QStackedLayout* stack_;
    PlotPaneView* pane_;
    QWidget* closed_;
};

// Stands in for a slider or capture pane when no factory is registered or the factory returns
// none.
QWidget* placeholder(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// ---- PopoutWindows ----

PopoutWindows::PopoutWindows(DocumentWindow& window) : QObject(&window), window_(window) {}

// Closing through the maps first clears their onClose callbacks, so nothing calls back into this
// object while it is being destroyed.
PopoutWindows::~PopoutWindows() {
    destroyAll();
}

// Blank labels are dropped after trimming. For example, {" Speed ", "", "Torque", "Temp"} gives
// "Speed + 2", a single label is used as it stands, and no labels for pane id 0 gives "Graph 1".
QString PopoutWindows::popoutTitle(const std::vector<QString>& seriesLabels, std::int64_t paneId) {
    QStringList labels;
    for (const QString& label : seriesLabels) {
        const QString trimmed = label.trimmed();
        if (!trimmed.isEmpty())
            labels << trimmed;
    }
    if (labels.isEmpty())
        return QStringLiteral("Graph ") + QString::number(paneId + 1);
    if (labels.size() == 1)
        return labels.front();
    return labels.front() + QStringLiteral(" + ") + QString::number(labels.size() - 1);
}

QString PopoutWindows::popoutTitle(std::int64_t paneId) const {
    std::vector<QString> labels;
    // The labels come from the series the plot frames list for the pane, in their order, so the
    // first one names the window.
    for (const PlotSeries& series : window_.bridge().plotFrames().series(paneId, 5))
        labels.push_back(series.label);
    return popoutTitle(labels, paneId);
}

template <typename Key>
PopoutWindow* PopoutWindows::open(std::map<Key, QPointer<PopoutWindow>>& kind, const Key& key,
                                  const QString& title, const std::function<PopoutWindow*()>& make,
                                  bool isPlot) {
    // A live entry is reused: its title is refreshed and it is brought forward. An entry whose
    // window was deleted holds a null pointer and falls through to make a new one.
    if (auto it = kind.find(key); it != kind.end() && it->second) {
        PopoutWindow* existing = it->second;
        existing->setWindowTitle(title);
        existing->show();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    PopoutWindow* popout = make();
    // Its panels and drags hold the document window too: it is one of that window's own.
    WindowHold::setOwner(*popout, window_);
    // Pointers to deleted windows are pruned before each addition, so made_ holds only pop-outs
    // that may still exist.
    made_.erase(std::remove(made_.begin(), made_.end(), nullptr), made_.end());
    made_.emplace_back(popout);
    popout->setWindowTitle(title);
    // Every pop-out opens centred: one opened while another is there steps aside from it. On a
    // small screen it shrinks to stay on it, as document windows do.
    WindowCascade::stepAside(
        *popout, [](const QWidget& other) { return qobject_cast<const PopoutWindow*>(&other); });
    // The map is captured by reference; it is a member of this object, and the callback is cleared
    // in closeKey() and by destroyAll() before this object goes.
    popout->onClose = [this, &kind, key, isPlot] {
        kind.erase(key);
        if (isPlot)
            emit plotPopoutsChanged();
    };
    // A pop-out has no menu bar: it answers its document window's keys, and the commands
    // that go to one window go to that document window.
    WindowMenus::lendKeys(window_, *popout, WindowMenus::LentKeys::allButClose);
    popout->onActivated = [this] { window_.noteOwnWindowActivated(); };
    // Assigning overwrites any stale null entry left under the same key.
    kind[key] = popout;
    popout->show();
    popout->raise();
    popout->activateWindow();
    // Only plot pop-outs announce themselves; slider and capture pop-outs change no signal.
    if (isPlot)
        emit plotPopoutsChanged();
    return popout;
}

template <typename Key>
void PopoutWindows::closeKey(std::map<Key, QPointer<PopoutWindow>>& kind, const Key& key,
                             bool isPlot) {
    auto it = kind.find(key);
    if (it == kind.end())
        return;
    // The pointer is copied before the entry is erased, since erasing invalidates the iterator.
    QPointer<PopoutWindow> popout = it->second;
    kind.erase(it);
    if (popout) {
        // The callback is cleared so the close does not erase the entry a second time or emit
        // twice; this function emits once itself, even if the window was already gone.
        popout->onClose = nullptr;
        popout->close();
    }
    if (isPlot)
        emit plotPopoutsChanged();
}

void PopoutWindows::popOutPlot(std::int64_t paneId) {
    open<std::int64_t>(
        plots_, paneId, popoutTitle(paneId),
        [this, paneId] {
            // 520 by 360 is only a floor; the PopoutWindow raises it to what its layout needs.
            return new PopoutWindow(new PlotPopoutView(window_, paneId), QSize(520, 360),
                                    window_.isDark());
        },
        true);
}

void PopoutWindows::popOutSlider(const RPCSliderConfiguration& slider) {
    const QString id = slider.id();
    open<QString>(
        sliders_, id, slider.name,
        [this, slider] {
            const auto& factory = WindowParts::shared().sliderPopoutRow;
            QWidget* row = factory ? factory(window_.bridge(), slider) : nullptr;
            return new PopoutWindow(row ? row : placeholder(slider.name), QSize(360, 180),
                                    window_.isDark());
        },
        false);
}

void PopoutWindows::popOutCapture(const RpcInfo& rpc) {
    const QString id = rpc.id();
    open<QString>(
        captures_, id, rpc.route + u' ' + rpc.name,
        [this, id] {
            // The auto flag is shared by the getter and the setter below, starts off, and lives as
            // long as the spec's copies do, one per pop-out.
            auto autoEnabled = std::make_shared<bool>(false);
            CapturePaneSpec spec;
            spec.rpcID = id;
            spec.isAutoEnabled = [autoEnabled] { return *autoEnabled; };
            spec.setAutoEnabled = [autoEnabled](bool on) { *autoEnabled = on; };
            spec.alwaysShowsRail = false;
            BridgeClient* bridge = &window_.bridge();
            spec.onTrigger = [bridge](const RpcInfo& info) {
                bridge->callRpc(info, std::nullopt, false);
            };
            const auto& factory = WindowParts::shared().capturePane;
            QWidget* pane = factory ? factory(window_.bridge(), spec) : nullptr;
            return new PopoutWindow(pane ? pane : placeholder(id), QSize(520, 360),
                                    window_.isDark());
        },
        false);
}

// These lookups return nullptr both for a key never opened and for one whose window has been
// deleted.
PopoutWindow* PopoutWindows::plotPopout(std::int64_t paneId) const {
    auto it = plots_.find(paneId);
    return it == plots_.end() ? nullptr : it->second.data();
}

PopoutWindow* PopoutWindows::sliderPopout(const QString& id) const {
    auto it = sliders_.find(id);
    return it == sliders_.end() ? nullptr : it->second.data();
}

PopoutWindow* PopoutWindows::capturePopout(const QString& id) const {
    auto it = captures_.find(id);
    return it == captures_.end() ? nullptr : it->second.data();
}

// Matches the widget against the guarded pointers of all three kinds; null never matches, since it
// returns early.
bool PopoutWindows::owns(const QWidget* window) const {
    if (!window)
        return false;
    const auto holds = [window](const auto& kind) {
        return std::any_of(kind.begin(), kind.end(),
                           [window](const auto& entry) { return entry.second == window; });
    };
    return holds(plots_) || holds(captures_) || holds(sliders_);
}

void PopoutWindows::closePlotPopout(std::int64_t paneId) {
    closeKey(plots_, paneId, true);
}

// Ids are gathered first because closeKey() erases from plots_, which would break a loop over the
// map.
void PopoutWindows::closePlotPopouts(const std::set<std::int64_t>& keep) {
    std::vector<std::int64_t> gone;
    for (const auto& [id, popout] : plots_)
        if (!keep.count(id))
            gone.push_back(id);
    for (std::int64_t id : gone)
        closeKey(plots_, id, true);
}

void PopoutWindows::closeCapturePopouts(const std::set<QString>& keep) {
    std::vector<QString> gone;
    for (const auto& [id, popout] : captures_)
        if (!keep.count(id))
            gone.push_back(id);
    for (const QString& id : gone)
        closeKey(captures_, id, false);
}

void PopoutWindows::closeSliderPopouts(const std::set<QString>& keep) {
    std::vector<QString> gone;
    for (const auto& [id, popout] : sliders_)
        if (!keep.count(id))
            gone.push_back(id);
    for (const QString& id : gone)
        closeKey(sliders_, id, false);
}

// An empty keep set closes every plot pop-out, each emitting plotPopoutsChanged.
void PopoutWindows::closeAllPlotPopouts() {
    closePlotPopouts({});
}

void PopoutWindows::closeAllAuxiliaryPopouts() {
    closeCapturePopouts({});
    closeSliderPopouts({});
}

// std::exchange empties made_ before the deletes, and deleting a null pointer left by an
// already-deleted window does nothing.
void PopoutWindows::destroyAll() {
    closeAllPlotPopouts();
    closeAllAuxiliaryPopouts();
    for (const QPointer<PopoutWindow>& popout : std::exchange(made_, {}))
        delete popout.data();
}
