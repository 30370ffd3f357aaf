/*
 * Checks how a log document keeps its bytes in a private temporary file, and how the document
 * system saves, closes and opens such documents. VyrLogDocument reads a file into a copy made by
 * LogFileCopy, which a stubbed transfer can replace. A save then copies that file to its target
 * with writeTo. A failed copy, a vanished copy or a full disk must make a save fail and leave the
 * target's bytes as they were. The DocumentController tests swap every dialog for a lambda that
 * reads the fixture's answer and savePath and records askCount and the error titles.
 */
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/document/FileRelease.h"
#include "app/document/LogFileCopy.h"
#include "app/document/LogStorage.h"
#include "app/document/VyrLogDocument.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

// The folder a log file lives in: one of this run's, inside root.
void expectInARunFolderOf(const QString& path, const QString& root) {
    // The log file's parent is the run folder, and the run folder's parent must be root itself, so
    // the file sits exactly one folder below root.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    EXPECT_EQ(folder.absolutePath(), QFileInfo(root).absoluteFilePath()) << path.toStdString();
    // The run folder is "Corvane-run-" followed by an uppercase hexadecimal 8-4-4-4-12 group
    // pattern, so each run gets a distinct folder name.
    EXPECT_TRUE(QRegularExpression("^Corvane-run-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                   "[0-9A-F]{12}$")
                    .match(folder.fileName())
                    .hasMatch())
        << path.toStdString();
    // Every group and other bit is masked in, and the result must be empty: only the owner can
    // list, enter or change the run folder.
    EXPECT_EQ(QFileInfo(folder.absoluteFilePath()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST(VyrLogDocument, NewDocumentHasItsOwnEmptyOwnerOnlyTemporaryFile) {
    const VyrLogDocument a = VyrLogDocument::makeNew();
    const VyrLogDocument b = VyrLogDocument::makeNew();
    const QFileInfo info(a.backing->temporaryPath());
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);
    // A recording: in the data folder, which a reboot does not empty.
    expectInARunFolderOf(info.absoluteFilePath(), LogStorage::recordingsRoot());
    // The trailing "/" keeps a sibling folder whose name merely begins with the data folder's name
    // from passing the prefix check.
    EXPECT_TRUE(LogStorage::recordingsRoot().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/"));
    EXPECT_TRUE(QRegularExpression("^Corvane-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                   "[0-9A-F]{12}\\.vyr$")
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();
    // Unlike the folder check, the execute bits are not masked here; group and other must have
    // neither read nor write on the log file.
    EXPECT_EQ(info.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Two new documents made one after the other must never share a temporary file.
    EXPECT_NE(a.backing->temporaryPath(), b.backing->temporaryPath());
    EXPECT_FALSE(a.isLoadedFromFile);
    EXPECT_EQ(a.initialByteCount, 0);

    // Copying the document value keeps the same temporary path, so the copy refers to the same log
    // file rather than making a new one.
    const VyrLogDocument copy = a;
    EXPECT_EQ(copy.backing->temporaryPath(), a.backing->temporaryPath());
}

TEST(VyrLogDocument, EnsureAndRemoveKeepOrDeleteTheFile) {
    const VyrLogDocument doc = VyrLogDocument::makeNew();
    const QString path = doc.backing->temporaryPath();
    writeFile(path, "logged");
    // ensureLogFile on a file that already exists must not truncate it.
    doc.backing->ensureLogFile();
    EXPECT_EQ(readAll(path), QByteArray("logged")); // an existing file is kept
    doc.backing->removeLogFile();
    // The byte count drops to zero at once, even while the name is still being removed.
    EXPECT_EQ(doc.backing->byteCount(), 0);
    FileRelease::waitUntilRemoved(path); // the name goes on a thread of its own
    EXPECT_FALSE(QFileInfo::exists(path));
    doc.backing->removeLogFile(); // nothing to remove: silent
    // After a removal, ensureLogFile creates the file again at the same path, empty.
    doc.backing->ensureLogFile();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(VyrLogDocument, ReadingCopiesBytesAndSavingCopiesThemBack) {
    QTemporaryDir dir;
    const QString source = dir.filePath("run.vyr");
    // The 17 extra bytes keep the size from being a round number of mebibytes, so a short last
    // piece must also be copied.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0'); // more than one copy chunk
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + 7);
    writeFile(source, bytes);

    QString error;
    auto doc = VyrLogDocument::read(source, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_TRUE(doc->isLoadedFromFile);
    EXPECT_EQ(doc->initialByteCount, bytes.size());
    EXPECT_TRUE(doc->holdsSavedLog());
    // The document works on its own copy and never logs into the file it opened.
    EXPECT_NE(doc->backing->temporaryPath(), source);
    EXPECT_EQ(readAll(doc->backing->temporaryPath()), bytes);
    // A copy of a log read from a file lives under the system temporary folder, while a new or
    // empty document is a recording under recordingsRoot.
    expectInARunFolderOf(doc->backing->temporaryPath(), QDir::tempPath());

    const QString saved = dir.filePath("copy.vyr");
    ASSERT_TRUE(doc->writeTo(saved, &error)) << error.toStdString();
    EXPECT_EQ(readAll(saved), bytes);
}

TEST(VyrLogDocument, EmptyFileOpensLikeANewDocumentAndMissingTemporarySavesEmpty) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.vyr");
    writeFile(empty, {});
    QString error;
    auto doc = VyrLogDocument::read(empty, &error);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isLoadedFromFile);
    EXPECT_EQ(doc->initialByteCount, 0);
    // A document read from a zero-byte file holds no saved log and is logged into like a new one.
    EXPECT_FALSE(doc->holdsSavedLog());
    EXPECT_TRUE(QFileInfo::exists(doc->backing->temporaryPath()));
    // It is logged into: its file is a recording.
    expectInARunFolderOf(doc->backing->temporaryPath(), LogStorage::recordingsRoot());

    const QString target = dir.filePath("target.vyr");
    writeFile(target, "old bytes");
    // With no temporary file, an empty document saves as an empty log: the 9 bytes of "old bytes"
    // are replaced by 0 bytes instead of the save failing.
    doc->backing->removeLogFile();
    ASSERT_TRUE(doc->writeTo(target, &error));
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

// A file that cannot be read is refused before any document exists (the document system
// cannot hand its bytes over); it never opens as an empty document.
TEST(VyrLogDocument, MissingFileGivesAnErrorNotAnEmptyDocument) {
    QTemporaryDir dir;
    QString error;
    // read returns nothing and fills error; no empty document stands in for the file.
    EXPECT_FALSE(VyrLogDocument::read(dir.filePath("missing.vyr"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A name that cannot be opened for reading, whoever runs the program (root reads a file
// without read permission): a link that leads to itself and a socket. Each is refused with the
// system's own words.
TEST(VyrLogDocument, UnreadableFileGivesAnErrorNotAnEmptyDocument) {
    QTemporaryDir dir;
    const QString loop = dir.filePath("loop.vyr");
    // A symbolic link that points at its own name makes any open fail with ELOOP.
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString socketPath = dir.filePath("socket.vyr");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    // sun_path needs room for the name plus a terminating zero, which the zeroed address{} already
    // supplies; hence the strict less-than.
    ASSERT_LT(std::size_t(encoded.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    // bind creates a socket file at socketPath, and opening such a file fails with ENXIO.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const std::pair<QString, int> cases[] = {{loop, ELOOP}, {socketPath, ENXIO}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(VyrLogDocument::read(path, &error));
        // The error is exactly the C library's text for the reason, decoded from the local 8-bit
        // encoding.
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(reason)));
    }
    ::close(socket);
}

// Once its bytes are read, a document always opens: a temporary copy that cannot be written
// (here: the temporary "folder" is a plain file, which no one can write into) leaves no file
// and says why, and a save then refuses instead of writing nothing over the original.
TEST(VyrLogDocument, DocumentOpensWhenItsTemporaryCopyCannotBeWritten) {
    QTemporaryDir dir;
    const QString source = dir.filePath("run.vyr");
    writeFile(source, "0123456789");
    const QString notAFolder = dir.filePath("not-a-folder");
    writeFile(notAFolder, "");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // With TMPDIR set to a plain file, QDir::tempPath names something no folder can be made in.
    qputenv("TMPDIR", notAFolder.toUtf8());
    QString error;
    const auto doc = VyrLogDocument::read(source, &error);
    // The environment is restored before any ASSERT can return early, so later tests see the
    // original TMPDIR; a null value means it was unset rather than empty.
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_TRUE(doc->isLoadedFromFile);
    EXPECT_EQ(doc->initialByteCount, 10);
    EXPECT_TRUE(doc->holdsSavedLog());
    // The temporary path is still chosen under the temporary folder, even though nothing could be
    // created there.
    EXPECT_TRUE(doc->backing->temporaryPath().startsWith(notAFolder + "/"))
        << doc->backing->temporaryPath().toStdString();
    EXPECT_FALSE(QFileInfo::exists(doc->backing->temporaryPath()));
    // The system's own words, in the language the run is in.
    const QString notADirectory = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // Making the run folder under a plain file fails with ENOTDIR, and copyFailure keeps that
    // text.
    EXPECT_EQ(doc->backing->copyFailure(), notADirectory);

    // A save with no copy refuses and carries the copy failure's reason; the 10-byte source keeps
    // its bytes.
    EXPECT_FALSE(doc->writeTo(source, &error));
    EXPECT_TRUE(error.contains(notADirectory)) << error.toStdString();
    EXPECT_EQ(readAll(source), QByteArray("0123456789"));
}

// A full disk during the copy: the reason is the system's own words, and neither a partial
// copy nor a save of it is left behind.
TEST(VyrLogDocument, CopyThatRunsOutOfSpaceSaysSoAndSavesNothing) {
    QTemporaryDir dir;
    const QString source = dir.filePath("run1.vyr");
    writeFile(source, QByteArray(4096, 'v'));
    // The replacement transfer copies 2048 of the 4096 bytes, then reports ENOSPC with a count of
    // 2048; if the read or write fails, errno keeps whatever that call set.
    LogFileCopy::setTransferForTesting(
        [](int from, int to, const LogFileCopy::Progress&) -> LogFileCopy::Result {
            char half[2048];
            if (::read(from, half, sizeof half) > 0 && ::write(to, half, sizeof half) > 0)
                errno = ENOSPC;
            return {false, qt_error_string(errno), 2048};
        });
    QString error;
    const auto doc = VyrLogDocument::read(source, &error);
    // The default transfer is restored before the ASSERT, so a failure here cannot leave the stub
    // in place for later tests.
    LogFileCopy::setTransferForTesting({});
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->backing->copyFailure(), QStringLiteral("No space left on device"));
    // The half-written temporary file is removed, not kept.
    EXPECT_FALSE(QFileInfo::exists(doc->backing->temporaryPath()));
    EXPECT_FALSE(doc->writeTo(dir.filePath("run1-backup.vyr"), &error));
    EXPECT_TRUE(error.contains("No space left on device")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("run1-backup.vyr")));
}

// The temporary copy vanished behind the document's back (not by switching logging off):
// the save fails and the file it would have replaced keeps its bytes.
TEST(VyrLogDocument, SaveWithItsTemporaryCopyGoneFailsAndKeepsTheTarget) {
    QTemporaryDir dir;
    const QString source = dir.filePath("run1.vyr");
    writeFile(source, "1.3 MB of samples");
    QString error;
    const auto doc = VyrLogDocument::read(source, &error);
    ASSERT_TRUE(doc);
    // Removed directly rather than through removeLogFile, so the document still believes it holds
    // a saved log.
    ASSERT_TRUE(QFile::remove(doc->backing->temporaryPath()));
    EXPECT_FALSE(doc->writeTo(source, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(source), QByteArray("1.3 MB of samples"));
    // A target that did not exist before is not created by the failed save.
    EXPECT_FALSE(doc->writeTo(dir.filePath("run1-backup.vyr"), &error));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("run1-backup.vyr")));
}

TEST(VyrLogDocument, LargeLogIsCopiedInTheBackgroundAndDiscardLeavesNothing) {
    QTemporaryDir dir;
    const QString source = dir.filePath("big.vyr");
    QByteArray bytes(5 * 1024 * 1024 + 3, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 + 1);
    writeFile(source, bytes);
    QString error;
    // With a background threshold of 1024 bytes, this 5 MiB file is copied by a background job, so
    // copyJob is set.
    auto doc = VyrLogDocument::read(source, &error, /*backgroundFrom*/ 1024);
    ASSERT_TRUE(doc) << error.toStdString();
    ASSERT_TRUE(doc->backing->copyJob());
    EXPECT_EQ(doc->initialByteCount, bytes.size());
    // While the copy may still be running, the document already reports a saved log and data.
    EXPECT_TRUE(doc->holdsSavedLog());
    EXPECT_TRUE(doc->backing->holdsData());
    // Waiting first is needed, or readAll could see a copy that is still growing.
    doc->backing->waitUntilCopied();
    EXPECT_FALSE(doc->backing->isCopying());
    EXPECT_TRUE(doc->backing->copyFailure().isEmpty());
    EXPECT_EQ(readAll(doc->backing->temporaryPath()), bytes);

    const QString temp = doc->backing->temporaryPath();
    doc->backing->discard();
    // discard releases the name asynchronously, so the check waits for the removal.
    FileRelease::waitUntilRemoved(temp);
    EXPECT_FALSE(QFileInfo::exists(temp));

    // Stopped half way (its window closed at once): no partial copy stays.
    auto stopped = VyrLogDocument::read(source, &error, 1024);
    ASSERT_TRUE(stopped);
    const QString stoppedTemp = stopped->backing->temporaryPath();
    // discard is called right after read, while the background copy may still be running.
    stopped->backing->discard();
    FileRelease::waitUntilRemoved(stoppedTemp);
    EXPECT_FALSE(QFileInfo::exists(stoppedTemp));
}

TEST(LogFileCopy, TransferToAFullDeviceSaysNoSpaceLeftOnDevice) {
    QTemporaryDir dir;
    const QString source = dir.filePath("run.vyr");
    writeFile(source, QByteArray(100000, 'x'));
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Every write to /dev/full fails with ENOSPC; opening it unbuffered keeps bytes from sitting
    // in a QFile buffer.
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // The empty Progress argument means no progress is reported.
    const LogFileCopy::Result result = LogFileCopy::transfer(in.handle(), full.handle(), {});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("No space left on device"));
}

TEST(VyrLogDocument, FailedSaveLeavesTheDestinationAsItWas) {
    QTemporaryDir dir;
    const VyrLogDocument doc = VyrLogDocument::makeNew();
    QString error;
    // The parent folders do not exist, so the save must fail and report why.
    EXPECT_FALSE(doc.writeTo(dir.filePath("no/such/folder/x.vyr"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The document system's side: Save, Save As, closing and opening.
class DocumentControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DocumentController::Prompts prompts;
        // Each question is counted and answered with the fixture's current answer, so a test can
        // change its answer between calls.
        prompts.askSaveChanges = [this](CorvaneDocument*, QWidget*) {
            ++askCount;
            return answer;
        };
        // An empty savePath acts as a cancelled save panel.
        prompts.chooseSavePath = [this](QWidget*, const QString&) { return savePath; };
        prompts.chooseOpenPaths = [](QWidget*) { return QStringList(); };
        prompts.showError = [this](QWidget*, const QString& title, const QString&) {
            // Only the title is recorded; the tests compare titles.
            errors << title;
        };
        controller.setPrompts(prompts);
    }

    DocumentController controller;
    // Cancel by default, so any question a test does not expect stops the action.
    DocumentController::SaveAnswer answer = DocumentController::SaveAnswer::cancel;
    int askCount = 0;
    QString savePath;
    QStringList errors;
    QTemporaryDir dir;
};

TEST_F(DocumentControllerTest, SaveOfAnUnmodifiedDocumentKeepsItsFile) {
    const QString path = dir.filePath("run.vyr");
    writeFile(path, "logged bytes");
    CorvaneDocument* doc = controller.openDocument(path);
    ASSERT_TRUE(doc);
    // Logging switched off in the window removes the temporary copy.
    doc->value().backing->removeLogFile();
    EXPECT_TRUE(controller.saveDocument(doc, nullptr));
    // The old name must be gone before the next line writes new bytes at the same path, or the
    // pending removal could delete them.
    FileRelease::waitUntilRemoved(doc->value().backing->temporaryPath());
    EXPECT_EQ(readAll(path), QByteArray("logged bytes"));

    // A real change is saved.
    writeFile(doc->value().backing->temporaryPath(), "new bytes");
    VyrLogDocument edited = doc->value();
    // Raising changeRevision and storing the value marks the document modified.
    edited.changeRevision += 1;
    doc->setValue(edited);
    EXPECT_TRUE(doc->isModified());
    EXPECT_TRUE(controller.saveDocument(doc, nullptr));
    EXPECT_EQ(readAll(path), QByteArray("new bytes"));
    EXPECT_FALSE(doc->isModified());
}

TEST_F(DocumentControllerTest, SaveOfANewDocumentAsksForAFileAndAddsTheExtension) {
    CorvaneDocument* doc = controller.newDocument();
    writeFile(doc->value().backing->temporaryPath(), "abc");
    // A name typed without an extension is saved with ".vyr" added.
    savePath = dir.filePath("fresh");
    EXPECT_TRUE(controller.saveDocument(doc, nullptr));
    EXPECT_EQ(doc->filePath(), dir.filePath("fresh.vyr"));
    EXPECT_EQ(readAll(dir.filePath("fresh.vyr")), QByteArray("abc"));

    // Cancelling the panel saves nothing.
    CorvaneDocument* other = controller.newDocument();
    savePath.clear();
    EXPECT_FALSE(controller.saveDocument(other, nullptr));
    EXPECT_TRUE(other->filePath().isEmpty());
}

TEST_F(DocumentControllerTest, ClosingAModifiedDocumentAsks) {
    CorvaneDocument* doc = controller.newDocument();
    EXPECT_TRUE(controller.confirmClose(doc, nullptr)); // unmodified: no question
    EXPECT_EQ(askCount, 0);
    // updateChangeCount marks the document modified, so closing now asks.
    doc->updateChangeCount();
    answer = DocumentController::SaveAnswer::cancel;
    EXPECT_FALSE(controller.confirmClose(doc, nullptr));
    answer = DocumentController::SaveAnswer::discard;
    // Discarding allows the close but leaves the document modified, so each later close asks
    // again.
    EXPECT_TRUE(controller.confirmClose(doc, nullptr));
    answer = DocumentController::SaveAnswer::save;
    savePath.clear(); // the save panel is cancelled: the close is too
    // Answering save while the save panel is cancelled also cancels the close.
    EXPECT_FALSE(controller.confirmClose(doc, nullptr));
    savePath = dir.filePath("kept.vyr");
    EXPECT_TRUE(controller.confirmClose(doc, nullptr));
    EXPECT_TRUE(QFileInfo::exists(savePath));
    // Four closes of the modified document asked four questions; the first, unmodified close asked
    // none.
    EXPECT_EQ(askCount, 4);

    // Closing the document's window removes it from the controller's list.
    controller.documentWindowClosed(doc);
    EXPECT_TRUE(controller.documents().empty());
}

TEST_F(DocumentControllerTest, SaveAsOverTheOriginalWithoutItsCopyFailsAndKeepsTheOriginal) {
    const QString path = dir.filePath("run1.vyr");
    writeFile(path, "logged bytes");
    CorvaneDocument* doc = controller.openDocument(path);
    ASSERT_TRUE(doc);
    QFile::remove(doc->value().backing->temporaryPath()); // e.g. a temporary-folder cleaner
    savePath = path;                                      // "Replace"
    EXPECT_FALSE(controller.saveDocumentAs(doc, nullptr));
    // The error title names the file by its name alone, not by its full path.
    EXPECT_EQ(errors, QStringList{"The document \"run1.vyr\" could not be saved."});
    // The replace fails before the original's bytes are touched.
    EXPECT_EQ(readAll(path), QByteArray("logged bytes"));
}

TEST_F(DocumentControllerTest, OpeningAnUnreadableFileShowsAnErrorAndOpensNothing) {
    // A missing file opens nothing and shows exactly one error.
    EXPECT_EQ(controller.openDocument(dir.filePath("missing.vyr")), nullptr);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(controller.documents().empty());
}

TEST_F(DocumentControllerTest, OpeningTheSameFileTwiceKeepsOneDocument) {
    const QString path = dir.filePath("a.vyr");
    writeFile(path, "x");
    CorvaneDocument* first = controller.openDocument(path);
    // The second open returns the document already open for the same path, so no second document
    // is made.
    EXPECT_EQ(controller.openDocument(path), first);
    EXPECT_EQ(controller.documents().size(), 1u);
}
