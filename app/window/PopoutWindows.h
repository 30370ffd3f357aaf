#pragma once

#include "settings/RPCSliderConfiguration.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class DocumentWindow;
struct PlotPaneSelection;
struct RpcInfo;

// One pop-out window: a top-level window holding a plot, slider or capture view. Closing it
// from its title bar runs onClose (the owner forgets it); a program close clears onClose
// first, so it does not call back. Becoming the active window runs onActivated.
class PopoutWindow final : public QWidget {
    Q_OBJECT
public:
    PopoutWindow(QWidget* content, QSize minimumSize, bool dark);
    std::function<void()> onClose;
    std::function<void()> onActivated;
    QWidget* content() const { return content_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
    bool activatedOnce_ = false;
};

// The pop-out windows of one document window: plots by pane id, captures and sliders by
// setting id. Opening one again retitles it and brings it forward.
class PopoutWindows final : public QObject {
    Q_OBJECT
public:
    explicit PopoutWindows(DocumentWindow& window);
    ~PopoutWindows() override;

    void popOutPlot(std::int64_t paneId);
    void popOutSlider(const RPCSliderConfiguration& slider);
    void popOutCapture(const RpcInfo& rpc);

    static QString popoutTitle(const std::vector<QString>& seriesLabels, std::int64_t paneId);
    QString popoutTitle(std::int64_t paneId) const;

    void closePlotPopout(std::int64_t paneId);
    void closePlotPopouts(const std::set<std::int64_t>& keep);
    void closeCapturePopouts(const std::set<QString>& keep);
    void closeSliderPopouts(const std::set<QString>& keep);
    void closeAllPlotPopouts();
    void closeAllAuxiliaryPopouts();
    // Closes every pop-out and deletes at once those still alive, the ones closed earlier
    // (deleted on a later turn) too: their views observe the session, which is going.
    void destroyAll();

    bool hasPlotPopout(std::int64_t paneId) const { return plots_.count(paneId) > 0; }
    PopoutWindow* plotPopout(std::int64_t paneId) const;
    PopoutWindow* sliderPopout(const QString& id) const;
    PopoutWindow* capturePopout(const QString& id) const;
    // Whether window is one of the open pop-outs.
    bool owns(const QWidget* window) const;
    std::size_t openCount() const { return plots_.size() + sliders_.size() + captures_.size(); }

signals:
    void plotPopoutsChanged();

private:
    template <typename Key>
    PopoutWindow* open(std::map<Key, QPointer<PopoutWindow>>& kind, const Key& key,
                       const QString& title, const std::function<PopoutWindow*()>& make,
                       bool isPlot);
    template <typename Key>
    void closeKey(std::map<Key, QPointer<PopoutWindow>>& kind, const Key& key, bool isPlot);

    DocumentWindow& window_;
    std::map<std::int64_t, QPointer<PopoutWindow>> plots_;
    std::map<QString, QPointer<PopoutWindow>> captures_;
    std::map<QString, QPointer<PopoutWindow>> sliders_;
    std::vector<QPointer<PopoutWindow>> made_; // every pop-out not yet deleted
};
