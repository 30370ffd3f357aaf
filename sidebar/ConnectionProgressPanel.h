#pragma once

#include "core/ConnectionModel.h"

#include <QFrame>

#include <array>

class QLabel;
class BusyIndicator;

// The header and five-step checklist of one connection attempt.
class ConnectionProgressPanel final : public QFrame {
    Q_OBJECT
public:
    explicit ConnectionProgressPanel(QWidget* parent = nullptr);
    void setProgress(const ConnectionProgress& progress);

private:
    struct RowWidgets {
        QLabel* symbol = nullptr;
        QLabel* title = nullptr;
        QLabel* detail = nullptr;
    };
    BusyIndicator* busy_ = nullptr;
    QLabel* stateSymbol_ = nullptr;
    QLabel* phaseTitle_ = nullptr;
    QLabel* message_ = nullptr;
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
