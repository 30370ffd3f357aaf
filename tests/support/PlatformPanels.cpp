#include "tests/support/PlatformPanels.h"

#include <QMetaObject>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformdialoghelper.h>
#include <qpa/qplatformtheme.h>

#include <memory>

// One panel of the platform: shown means noted, then cancelled a turn later.
template <typename Helper>
class StandInPanel : public Helper {
public:
    explicit StandInPanel(QStringList& shown) : shown_(shown) {}

    // Left empty: the rejection queued by show() is what ends the panel.
    void exec() override {}
    // The title comes from the dialog options; when that is empty and a parent window is given,
    // the parent's title is used instead. The reject is queued rather than emitted here, so it
    // arrives once the caller is waiting for an answer, not inside show() itself.
    bool show(Qt::WindowFlags, Qt::WindowModality, QWindow* parent) override {
        const QString title = this->options() ? this->options()->windowTitle() : QString();
        shown_ << (title.isEmpty() && parent ? parent->title() : title);
        QMetaObject::invokeMethod(this, [this] { emit this->reject(); }, Qt::QueuedConnection);
        return true;
    }
    void hide() override {}

protected:
    // Refers to the owning PlatformPanels' list, so a panel must not be used after that owner is
    // gone.
    QStringList& shown_;
};

class StandInFilePanel final : public StandInPanel<QPlatformFileDialogHelper> {
public:
    using StandInPanel::StandInPanel;
    bool defaultNameFilterDisables() const override { return false; }
    // Directory and filter are stored only so that the dialog reads back what it set;
    // selectedFiles() stays empty, as after a cancel.
    void setDirectory(const QUrl& directory) override { directory_ = directory; }
    QUrl directory() const override { return directory_; }
    void selectFile(const QUrl&) override {}
    QList<QUrl> selectedFiles() const override { return {}; }
    void setFilter() override {}
    void selectNameFilter(const QString& filter) override { filter_ = filter; }
    QString selectedNameFilter() const override { return filter_; }

private:
    QUrl directory_;
    QString filter_;
};

class StandInColourPanel final : public StandInPanel<QPlatformColorDialogHelper> {
public:
    using StandInPanel::StandInPanel;
    void setCurrentColor(const QColor& colour) override { colour_ = colour; }
    QColor currentColor() const override { return colour_; }

private:
    QColor colour_;
};

// The platform's theme with its file and colour panels.
class StandInTheme final : public QPlatformTheme {
public:
    StandInTheme(QPlatformTheme* platform, PlatformPanels& panels)
        : platform_(platform), panels_(panels) {}

    bool usePlatformNativeDialog(DialogType type) const override {
        return type == FileDialog || type == ColorDialog;
    }
    QPlatformDialogHelper* createPlatformDialogHelper(DialogType type) const override {
        if (type == FileDialog)
            return new StandInFilePanel(panels_.shown_);
        if (type == ColorDialog)
            return new StandInColourPanel(panels_.shown_);
        return nullptr;
    }
    // platform_ is null when no theme was installed before; the base class defaults answer then.
    const QPalette* palette(Palette type) const override {
        return platform_ ? platform_->palette(type) : QPlatformTheme::palette(type);
    }
    const QFont* font(Font type) const override {
        return platform_ ? platform_->font(type) : QPlatformTheme::font(type);
    }
    QVariant themeHint(ThemeHint hint) const override {
        return platform_ ? platform_->themeHint(hint) : QPlatformTheme::themeHint(hint);
    }
    QList<QKeySequence> keyBindings(QKeySequence::StandardKey key) const override {
        return platform_ ? platform_->keyBindings(key) : QPlatformTheme::keyBindings(key);
    }
    QString standardButtonText(int button) const override {
        return platform_ ? platform_->standardButtonText(button)
                         : QPlatformTheme::standardButtonText(button);
    }

private:
    QPlatformTheme* platform_;
    PlatformPanels& panels_;
};

PlatformPanels::PlatformPanels() : previous_(QGuiApplicationPrivate::platform_theme) {
    standIn_ = new StandInTheme(previous_, *this);
    QGuiApplicationPrivate::platform_theme = standIn_;
}

PlatformPanels::~PlatformPanels() {
    QGuiApplicationPrivate::platform_theme = previous_;
    delete standIn_;
}
