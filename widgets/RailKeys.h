#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

// Makes a rail of controls one Tab stop, as a toolbar is: Tab reaches the control last used
// (the first shown one before any), the arrows move the focus along the shown and enabled
// controls, Space and Return press them, and the Menu key and Shift+F10 open the menu given.
// Controls that something covers are passed over. The same in every window, also where the
// rail is the window's only stop: Tab enters the rail once and the arrows walk it. A fading rail
// (a plot's) shows while one of its controls has the focus. Lives as a child of the rail: a
// fading rail, or any row of controls (the window's toolbar).
class RailKeys final : public QObject {
    Q_OBJECT
public:
    RailKeys(QWidget* rail, QList<QWidget*> controls,
             std::function<void(const QPoint& globalPosition)> openMenu);

    // The control that takes Tab now (the only one of the rail whose focus policy lets it);
    // none while no control is shown and uncovered.
    QWidget* stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TabWatch;
    QList<QWidget*> reachable() const;
    QWidget* chooseStop() const;
    static bool isTab(const QKeyEvent& key);
    void move(QWidget* from, int step);
    void updateStop();

    QWidget* rail_;
    QList<QPointer<QWidget>> controls_;
    QPointer<QWidget> current_;
};
