#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class AimHold;
class DevicePickerLayer;
class SmokeOverlay;
class StatusBarVisibility;
class DocumentWindow;
class LogSlideOverPane;
class PlotArea;
class QSplitter;
class WindowStatusBar;

// The window content under the toolbar: the stream column and the detail area (plots, log
// slide-over, status bar) side by side in a splitter, or the stream column alone while the
// window is 500 wide or narrower; the device picker layer above everything.
class DocumentContentView final : public QWidget {
    Q_OBJECT
public:
    explicit DocumentContentView(DocumentWindow& window);

    enum class Arrangement { compact, split };
    // The whole window's minimum (its bars included), and the detail area's width while the
    // window has room for it beside the stream column's minimum.
    static constexpr int contentMinimumWidth = 360, contentMinimumHeight = 640;
    static constexpr int detailMinimumWidth = 700;
    Arrangement arrangement() const { return arrangement_; }
    // Compact while the stream column is wanted and the width is finite and at most 500.
    static Arrangement arrangementFor(double width, bool distractionFree, bool showStreamSidebar);

    // The split view's column visibility from the user defaults; a change made here is not
    // written back as if the user had collapsed the column.
    void applyStreamSplitVisibilityFromPreferences();
    bool streamColumnVisible() const { return streamColumnVisible_; }
    bool isApplyingStreamSplitVisibility() const { return applyingVisibility_; }
    // The user collapsed (false) or expanded (true) the stream column.
    void userSetStreamColumnVisible(bool visible);

    // Where the keyboard goes when an overlay leaves and nothing had it before: the search
    // field of the stream column while it is shown and nothing covers it; null otherwise.
    QWidget* restingFocusWidget() const;
    // The control of the first stop of the window's Tab round that can take the focus now (none
    // hidden or covered): the window's own round, else the first control that takes Tab.
    QWidget* firstStop() const;
    // The one place the keyboard rests when what had it went away (a control hidden, an
    // overlay leaving, a menu bar given the focus back): the resting focus widget, else the
    // first stop, ringed as Tab gives it, so the user sees where it is and Tab walks the round
    // from there; only a window with no stop at all holds it itself.
    void restFocus();
    // A window that has come up with nothing focused (an opened or recovered log, which shows
    // no picker) starts on its first stop, as Tab would reach it: the resting focus widget, else
    // the first stop. When the devices arrive (a log's streams are read) the rule runs again,
    // and moves a focus it gave that is still where it put it to the search.
    void focusFirstStopIfNone();
    // Until the first stop is known the view itself holds the focus, so that activating the
    // window does not hand it to the first control of the Tab chain.
    void holdFocusUntilFirstStop();

    PlotArea& plotArea() const { return *plotArea_; }
    LogSlideOverPane& logPane() const { return *logPane_; }
    WindowStatusBar& statusBar() const { return *statusBar_; }
    StatusBarVisibility& statusBarVisibility() const { return *statusBarVisibility_; }
    DevicePickerLayer& pickerLayer() const { return *pickerLayer_; }
    SmokeOverlay& smokeOverlay() const { return *smoke_; }
    QSplitter& splitter() const { return *splitter_; }
    QWidget* streamColumn() const { return streamColumn_; }
    QWidget* detailTitle() const { return detailTitle_; }
    QWidget* detail() const { return detail_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> firstStopGiven_;
    void updateArrangement();
    void arrangeOnce();
    void updateMinimumSize();
    void updateDetail();
    void layoutOverlays();
    void updateSmoke();
    QWidget* makeStreamSidebar();
    void onSplitterMoved();

    DocumentWindow& window_;
    Arrangement arrangement_ = Arrangement::split;
    bool streamColumnVisible_ = true;
    bool applyingVisibility_ = false;
    bool arranging_ = false;
    bool arrangeAgain_ = false;
    QWidget* compactHost_ = nullptr;
    QWidget* compactSidebar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* streamColumn_ = nullptr;
    QWidget* detail_ = nullptr;
    QWidget* detailTitle_ = nullptr;
    QWidget* plotHost_ = nullptr;
    PlotArea* plotArea_ = nullptr;
    LogSlideOverPane* logPane_ = nullptr;
    QWidget* statusDivider_ = nullptr;
    StatusBarVisibility* statusBarVisibility_ = nullptr;
    // A failure's bar comes and goes while the user is not aiming at the detail column, whose
    // tray and plots it would move (see AimHold); statusBarShown_ is what the layout shows.
    AimHold* statusBarHold_ = nullptr;
    bool statusBarShown_ = false;
    WindowStatusBar* statusBar_ = nullptr;
    DevicePickerLayer* pickerLayer_ = nullptr;
    SmokeOverlay* smoke_ = nullptr;
};
