#include "core/BackgroundWork.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <optional>

#include <unistd.h>

#ifdef CORVANE_TEST_GUI
#include "tests/support/CaseGuard.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

void setDefault(const char* name, const QByteArray& value) {
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

// The test program's own folder, beside it and named after it (<program>.home, made by the
// build); empty when the program's path cannot be read.
QByteArray scratchFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= ssize_t(sizeof path))
        return {};
    return QByteArray(path, length) + ".home";
}

} // namespace

int main(int argc, char** argv) {
    // Every test executable keeps user defaults and temporary files in a folder of its own,
    // and knows where the built simulated core library is. Its data (the recordings that new
    // documents log into) go to a folder of each process, so that a test's start-up never
    // finds what another test left there.
    const QByteArray scratch = scratchFolder();
    std::optional<QTemporaryDir> data;
    if (!scratch.isEmpty()) {
        qputenv("XDG_CONFIG_HOME", scratch + "/config");
        qputenv("TMPDIR", scratch + "/tmp");
        data.emplace(QFile::decodeName(scratch + "/data-XXXXXX"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data->path()));
    }
#ifdef CORVANE_TEST_CORE_PATH
    setDefault("CORVANE_TEST_CORE", CORVANE_TEST_CORE_PATH);
#endif
#ifdef CORVANE_TEST_BIN_DIR
    setDefault("CORVANE_TEST_BIN", CORVANE_TEST_BIN_DIR);
#endif
#ifdef CORVANE_TEST_GUI
    setDefault("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    QCoreApplication::setOrganizationName("CorvaneTests");
    QCoreApplication::setApplicationName("CorvaneTests");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef CORVANE_TEST_GUI
    CaseGuard::install();
#endif
    const int result = RUN_ALL_TESTS();
    // What the tests left running in the background ends while the application is still there.
    BackgroundWork::waitForAll();
    return result;
}
