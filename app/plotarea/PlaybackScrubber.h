#pragma once

#include <QWidget>

class BridgeClient;
class QSlider;

// The playback scrubber shown while a saved log is inspected: a continuous slider over the
// session's playback slider range when the log is longer than the longest pane window,
// otherwise a disabled slider at its start.
class PlaybackScrubber final : public QWidget {
    Q_OBJECT
public:
    static constexpr int steps = 100000;

    PlaybackScrubber(BridgeClient& bridge, QWidget* parent = nullptr);
    void refresh();
    QSlider* slider() const { return slider_; }
    bool isLive() const { return live_; }
    // The position a slider step stands for within the range.
    static double positionFor(int step, double lower, double upper);
    static int stepFor(double position, double lower, double upper);
    // How many slider steps a span of seconds takes within the range (at least one).
    static int stepsFor(double seconds, double lower, double upper);
    // The seconds from the log's start that a slider step stands for (0 while the scrubber
    // is not live): what a screen reader hears of it.
    double secondsIntoLog(int step) const;

private:
    BridgeClient& bridge_;
    QSlider* slider_;
    bool live_ = false;
    bool updating_ = false;
};
