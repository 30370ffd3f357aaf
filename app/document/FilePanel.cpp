#include "app/document/FilePanel.h"

#include "core/UserDefaultsWriter.h"

#include <QDir>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <map>
#include <memory>

namespace {

// Where Qt's panels keep what they remember.
QString settingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("QtProject.conf"));
}

// One writer per settings file (a test's configuration folder may differ from the run's).
UserDefaultsWriter& writerFor(const QString& file) {
    static std::map<QString, std::unique_ptr<UserDefaultsWriter>> writers;
    auto& writer = writers[file];
    if (!writer)
        writer = std::make_unique<UserDefaultsWriter>(file, QSettings::NativeFormat);
    return *writer;
}

// What the last panel of this run remembered (QFileDialog::saveState()); empty before one closed.
QByteArray& remembered() {
    static QByteArray state;
    return state;
}

// Qt's panels read and write what they remember through the user's settings of this format; a
// folder that cannot be made, even by root, leaves them nothing to read and makes their write
// neither lock nor sync anything.
void keepQtPanelsOffTheirFile() {
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope,
                       QStringLiteral("/dev/null/corvane-panels"));
}

// The icons and type names of the listed files, told by their names alone. Qt's own read each
// file's first bytes and the description of its type from the disk, on the main thread, for
// every file of the folder and again for each change in it: behind a large save's writeback,
// seconds for each.
class IconsByName final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File")
                                : suffix.toUpper() + QStringLiteral(" File");
    }
};

} // namespace

FilePanel::FilePanel(QWidget* parent, const QString& caption, const QString& directory)
    : QFileDialog(parent, caption, directory) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    static IconsByName icons;
    setIconProvider(&icons);
    if (remembered().isEmpty())
        return;
    // Restoring moves the panel to the folder the last one showed: it stays where it was asked
    // to start, with the name it was given.
    const QUrl folder = directoryUrl();
    const auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString name = nameField ? nameField->text() : QString();
    restoreState(remembered());
    setDirectoryUrl(folder);
    if (!name.isEmpty())
        selectFile(name);
}

FilePanel::~FilePanel() {
    remembered() = saveState();
    // Into the file, the values and keys Qt's panel writes as it goes, taken while its parts are
    // still there.
    UserDefaultsWriter& writer = writerFor(settingsFile());
    const QString group = QStringLiteral("FileDialog/");
    if (const auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
        splitter && !splitter->sizes().isEmpty())
        writer.setValue(group + QStringLiteral("sidebarWidth"), splitter->sizes().constFirst());
    writer.setValue(group + QStringLiteral("shortcuts"), QUrl::toStringList(sidebarUrls()));
    if (const auto* view = findChild<QTreeView*>(QStringLiteral("treeView")))
        writer.setValue(group + QStringLiteral("treeViewHeader"), view->header()->saveState());
    QStringList history;
    for (const QString& folder : QFileDialog::history())
        history << QUrl::fromLocalFile(folder).toString();
    writer.setValue(group + QStringLiteral("history"), history);
    writer.setValue(group + QStringLiteral("lastVisited"), directoryUrl().toString());
    const QMetaEnum modes = QMetaEnum::fromType<QFileDialog::ViewMode>();
    writer.setValue(group + QStringLiteral("viewMode"),
                    QString::fromLatin1(modes.valueToKey(viewMode())));
    writer.setValue(group + QStringLiteral("qtVersion"), QStringLiteral(QT_VERSION_STR));
    // Neither this panel's own write, in QFileDialog's destructor, nor a later panel's reading
    // touches the file again in this run.
    keepQtPanelsOffTheirFile();
}

int FilePanel::exec() {
    // Until the loop has returned: the caller's panel lives on its stack until then.
    WindowHold hold(*this, [this](const QString& note) { setNote(note); });
    return QFileDialog::exec();
}

void FilePanel::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    if (!hold_)
        hold_.emplace(*this, [this](const QString& note) { setNote(note); });
}

void FilePanel::hideEvent(QHideEvent* event) {
    // Minimised with its window, it is still up.
    if (!event->spontaneous())
        hold_.reset();
    QFileDialog::hideEvent(event);
}

void FilePanel::setNote(const QString& note) {
    if (!note_) {
        note_ = new QLabel(this);
        note_->setObjectName(QStringLiteral("corvanePanelNote"));
        note_->setTextFormat(Qt::PlainText);
        note_->setWordWrap(true);
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (grid)
            grid->addWidget(note_, grid->rowCount(), 0, 1, -1);
    }
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

QString FilePanel::note() const {
    return note_ ? note_->text() : QString();
}

void FilePanel::waitUntilRemembered() {
    writerFor(settingsFile()).flush();
}
