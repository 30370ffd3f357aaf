#pragma once

#include "core/ConnectionModel.h"

#include <QFrame>

#include <array>

class QLabel;
class BusyIndicator;
class LineLimitedLabel;

// The header and five-step checklist of one connection attempt.
class ConnectionProgressPanel final : public QFrame {
    Q_OBJECT
public:
    explicit ConnectionProgressPanel(QWidget* parent = nullptr);
    void setProgress(const ConnectionProgress& progress);
    LineLimitedLabel* messageLabel() const { return message_; }

private:
    struct RowWidgets {
        QLabel* symbol = nullptr;
        QLabel* title = nullptr;
        LineLimitedLabel* detail = nullptr; // one line
    };
    BusyIndicator* busy_ = nullptr;
    QLabel* stateSymbol_ = nullptr;
    QLabel* phaseTitle_ = nullptr;
    LineLimitedLabel* message_ = nullptr; // at most two lines
    std::array<RowWidgets, 5> rows_{};
};

// A small spinning arc: the indeterminate indicator of a running attempt.
class BusyIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int timer_ = 0;
    int angle_ = 0;
};
