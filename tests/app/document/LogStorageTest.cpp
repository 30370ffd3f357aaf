// What a start takes over of the log files that earlier runs left: only the files of runs that
// are gone, only files it knows.
#include "app/document/LogStorage.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A run's folder in root, as a run leaves it.
QString runFolder(const QString& root) {
    const QString folder = QDir(root).filePath("Corvane-run-" + uuid());
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

QString logIn(const QString& folder, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath("Corvane-" + uuid() + ".vyr");
    writeFile(path, bytes);
    return path;
}

// The data and temporary folders of one test.
class LogStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldData = qgetenv("XDG_DATA_HOME");
        oldTemp = qgetenv("TMPDIR");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("tmp")));
        recordings = LogStorage::recordingsRoot();
        ASSERT_TRUE(recordings.startsWith(dir.filePath("data") + "/"));
        ASSERT_EQ(LogStorage::copiesRoot(), dir.filePath("tmp"));
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", oldData);
        qputenv("TMPDIR", oldTemp);
    }

    QTemporaryDir dir;
    QByteArray oldData, oldTemp;
    QString recordings;
};

} // namespace

TEST_F(LogStorageTest, AStartTakesOverTheRecordingsOfGoneRunsOldestFirst) {
    // A run killed while logging: its lock file is there, nobody holds it.
    const QString killed = runFolder(recordings);
    writeFile(QDir(killed).filePath(".lock"), {});
    const QString recent = logIn(killed, "recent samples");
    const QString empty = logIn(killed, {});
    // A run that ended keeping a recording: it let go of its lock file.
    const QString ended = runFolder(recordings);
    const QString older = logIn(ended, "older samples");
    QFile olderFile(older);
    ASSERT_TRUE(olderFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(olderFile.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                      QFileDevice::FileModificationTime));
    olderFile.close();

    const QStringList taken = LogStorage::takeOverLeftRecordings();
    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(readAll(taken[0]), QByteArray("older samples"));
    EXPECT_EQ(readAll(taken[1]), QByteArray("recent samples"));
    EXPECT_EQ(QFileInfo(taken[1]).fileName(), QFileInfo(recent).fileName());
    // Moved into this run's own folder, which the next start leaves alone.
    EXPECT_EQ(QFileInfo(taken[0]).absolutePath(), QFileInfo(taken[1]).absolutePath());
    EXPECT_EQ(QFileInfo(QFileInfo(taken[0]).absolutePath()).absolutePath(), recordings);
    EXPECT_FALSE(QFileInfo::exists(recent));
    EXPECT_FALSE(QFileInfo::exists(empty)) << "an empty recording is not offered back";
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(LogStorage::takeOverLeftRecordings().isEmpty());
    EXPECT_EQ(readAll(taken[0]), QByteArray("older samples"));
}

TEST_F(LogStorageTest, ALiveRunsFilesAndFilesOfNoRunAreLeftAlone) {
    // A live run holds the lock of its folder (here through a file of this test's own).
    const QString live = runFolder(recordings);
    const QString liveLog = logIn(live, "live samples");
    const QString liveCopies = runFolder(LogStorage::copiesRoot());
    const QString liveCopy = logIn(liveCopies, "a copy being inspected");
    std::vector<int> held;
    for (const QString& folder : {live, liveCopies}) {
        const int fd = ::open(QFile::encodeName(QDir(folder).filePath(".lock")).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        held.push_back(fd);
    }
    // Files that are not in a run's folder, and a file of a gone run that is not a log.
    const QString loose = logIn(LogStorage::copiesRoot(), "whose?");
    const QString other = QDir(recordings).filePath("Corvane-run-not-a-run");
    ASSERT_TRUE(QDir().mkpath(other));
    const QString otherLog = logIn(other, "not ours to judge");
    const QString gone = runFolder(recordings);
    writeFile(QDir(gone).filePath("notes.txt"), "the user's");

    EXPECT_TRUE(LogStorage::takeOverLeftRecordings().isEmpty());
    EXPECT_EQ(readAll(liveLog), QByteArray("live samples"));
    EXPECT_EQ(readAll(liveCopy), QByteArray("a copy being inspected"));
    EXPECT_EQ(readAll(loose), QByteArray("whose?"));
    EXPECT_EQ(readAll(otherLog), QByteArray("not ours to judge"));
    EXPECT_EQ(readAll(QDir(gone).filePath("notes.txt")), QByteArray("the user's"));

    // Once the run is gone, its recording is taken over and its copy removed.
    for (int fd : held)
        ::close(fd);
    const QStringList taken = LogStorage::takeOverLeftRecordings();
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(readAll(taken[0]), QByteArray("live samples"));
    EXPECT_FALSE(QFileInfo::exists(liveCopy));
    EXPECT_FALSE(QFileInfo::exists(liveCopies));
    EXPECT_EQ(readAll(loose), QByteArray("whose?"));
}

TEST_F(LogStorageTest, NewFilesOfARunShareItsLockedFolder) {
    const QString a = LogStorage::newRecordingPath();
    const QString b = LogStorage::newRecordingPath();
    EXPECT_NE(a, b);
    const QString folder = QFileInfo(a).absolutePath();
    EXPECT_EQ(QFileInfo(b).absolutePath(), folder);
    writeFile(a, "samples");
    // The run's own folder is live: a start in it takes nothing.
    EXPECT_TRUE(LogStorage::takeOverLeftRecordings().isEmpty());
    EXPECT_EQ(readAll(a), QByteArray("samples"));
    const int fd =
        ::open(QFile::encodeName(QDir(folder).filePath(".lock")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the run does not hold its folder's lock";
    ::close(fd);
    EXPECT_EQ(QFileInfo(LogStorage::newCopyPath()).absolutePath().section('/', 0, -2),
              LogStorage::copiesRoot());
}
