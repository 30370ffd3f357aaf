// The corvane-preview program: output to stdout or a file, byte paths, refusing to overwrite
// its input.
#include "tests/preview/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray readFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ProgramRun runPreview(const std::vector<std::string>& args) {
    // Arguments go to the program as raw bytes, exactly as a shell would pass a file name.
    ScratchDir scratch;
    const std::string outPath = scratch.path("stdout");
    const std::string errPath = scratch.path("stderr");
    std::vector<char*> argv{const_cast<char*>(CORVANE_PREVIEW_PROGRAM)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    ProgramRun run;
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, CORVANE_PREVIEW_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return run;
    run.exitCode = WEXITSTATUS(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

} // namespace

TEST(PreviewProgram, WritesThePageToStdoutOrAFile) {
    ScratchDir dir;
    const std::string input = dir.write("bench.vyr", makeRealisticLog({.seconds = 5}).bytes);
    const ProgramRun toStdout = runPreview({input});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
    EXPECT_TRUE(toStdout.out.startsWith("<!doctype html>"));
    EXPECT_TRUE(toStdout.out.contains("<h1>bench</h1>"));
    EXPECT_TRUE(toStdout.out.endsWith("</html>"));

    const std::string output = dir.path("page.html");
    const ProgramRun toFile = runPreview({input, "-o", output});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    EXPECT_TRUE(toFile.out.isEmpty());
    EXPECT_EQ(readFile(output), toStdout.out);
}

TEST(PreviewProgram, OpensFileNamesThatAreNotUtf8) {
    ScratchDir dir;
    const std::string input = dir.write("caf\xE9-\xFF.vyr", makeRealisticLog({.seconds = 2}).bytes);
    const ProgramRun run = runPreview({input});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("<h1>caf\xEF\xBF\xBD-\xEF\xBF\xBD</h1>"));
    EXPECT_FALSE(run.out.contains("Could not read file."));
    EXPECT_TRUE(run.out.contains("/0/3 vector.x"));
}

TEST(PreviewProgram, RefusesToOverwriteItsInput) {
    ScratchDir dir;
    const Bytes bytes = makeRealisticLog({.seconds = 1}).bytes;
    const std::string input = dir.write("in.vyr", bytes);
    const std::string link = dir.path("link.html");
    ASSERT_EQ(::symlink(input.c_str(), link.c_str()), 0);
    for (const std::string& output : {input, link}) {
        const ProgramRun run = runPreview({input, "-o", output});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("may not be the input file"));
    }
    EXPECT_EQ(readFile(input),
              QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

TEST(PreviewProgram, UsageErrors) {
    EXPECT_EQ(runPreview({}).exitCode, 2);
    EXPECT_EQ(runPreview({"a.vyr", "-o"}).exitCode, 2);
    EXPECT_EQ(runPreview({"a.vyr", "b.vyr"}).exitCode, 2);
    EXPECT_EQ(runPreview({"--bogus", "a.vyr"}).exitCode, 2);
    const ProgramRun help = runPreview({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: corvane-preview FILE [-o OUT.html]"));
}
