#pragma once

#include "core/DeferredScheduler.h"
#include "core/RpcModel.h"
#include "settings/CaptureAutoCapture.h"
#include "widgets/GraphControls.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BridgeClient;
class CapturePlotView;
class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// The pane of one capture setting: its current value as a chart (or "No Capture"), and a rail
// with Trigger, Auto, and (when the builder offers them) Window, a grip menu and Close.
// What went wrong is said where the chart would be: a setting no device offers, a capture the
// device refused (with the device's words), a request left unanswered; over an earlier chart
// a failure shows as a notice in the pane's top corner, with the chart below it.
// Automatic capture triggers, waits for the setting's reply counter to move (polled every
// 20 ms), pauses for the configured delay and goes again; the task restarts whenever the
// setting id, the switch or the effective delay changes.
class CaptureResultPane : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool alwaysShowsRail = false;
        double maximumHeight = 360; // infinity: unbounded
        std::function<void(const RpcInfo&)> onTrigger;
        std::function<void()> onPopOut; // optional
        std::function<void()> onClose;  // optional
    };

    CaptureResultPane(BridgeClient& bridge, const QString& rpcID, Options options,
                      DeferredScheduler& scheduler = DeferredScheduler::main(),
                      QWidget* parent = nullptr);
    ~CaptureResultPane() override;

    void setRpcID(const QString& rpcID);
    const QString& rpcID() const { return rpcID_; }
    // The builder's switch; the pane reports the user's flips through autoEnabledToggled.
    void setAutoEnabled(bool enabled);
    bool isAutoEnabled() const { return autoEnabled_; }

    CaptureAutoTaskKey taskKey() const;
    bool hasChart() const;
    bool isAutoCaptureRunning() const;
    GraphControlActionButton* triggerButton() const { return trigger_; }
    GraphControlToggleButton* autoButton() const { return auto_; }
    GraphControlActionButton* windowButton() const { return window_; }
    QToolButton* closeButton() const { return close_; }
    GraphRailGripMenu* gripButton() const { return grip_; }
    FadingGraphControlPane* rail() const { return rail_; }
    CapturePlotView* chart() const { return chart_; }
    // The empty state's title ("No Capture", "Capture Failed", "No Answer") and the line
    // under it; the notice shown over a chart (hidden when all is well).
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyDetail() const { return emptyDetail_; }
    QLabel* notice() const { return notice_; }
    // How long a capture request may go unanswered before the pane says so.
    static constexpr DeferredScheduler::Duration noAnswerNoticeDelay = std::chrono::seconds(5);
    QSize sizeHint() const override { return {520, 260}; }
    // The least height of the pane without a notice; a notice adds its own.
    static constexpr int minimumChartHeight = 180;

signals:
    void autoEnabledToggled(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void showEmptyState(const QString& symbol, const QString& title, const QString& detail);
    bool isAwaitingAnswerTooLong();
    void placeRail();
    void placeNotice();
    void updateTask();
    std::optional<RpcInfo> lookup() const;
    double storedDelaySeconds() const;

    BridgeClient& bridge_;
    QString rpcID_;
    Options options_;
    DeferredScheduler& scheduler_;
    bool autoEnabled_ = false;
    bool appeared_ = false;
    bool onScreen_ = false;
    std::optional<CaptureAutoTaskKey> runningKey_;
    std::unique_ptr<CaptureAutoLoop> loop_;

    QVBoxLayout* column_ = nullptr; // the notice's room above the chart, then the stack
    QStackedLayout* stack_ = nullptr;
    CapturePlotView* chart_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyIcon_ = nullptr;
    QString emptySymbol_;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyDetail_ = nullptr;
    QLabel* notice_ = nullptr;
    DeferredScheduler::Token noAnswerCheck_ = 0;
    FadingGraphControlPane* rail_ = nullptr;
    GraphControlActionButton* trigger_ = nullptr;
    GraphControlToggleButton* auto_ = nullptr;
    GraphControlActionButton* window_ = nullptr;
    GraphRailGripMenu* grip_ = nullptr;
    QToolButton* close_ = nullptr;
};
