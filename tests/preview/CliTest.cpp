// The corvane-preview program: output to stdout or a file, byte paths, refusing to overwrite
// its input, and failing by its exit status with a message on standard error.
#include "tests/preview/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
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

// Runs the program with the arguments as raw bytes, exactly as a shell would pass a file name;
// `fileSizeLimit` caps every file it writes (RLIMIT_FSIZE), as a nearly full disk would.
ProgramRun runPreview(const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY) {
    ScratchDir scratch;
    const std::string outPath = scratch.path("stdout");
    const std::string errPath = scratch.path("stderr");
    std::vector<char*> argv{const_cast<char*>(CORVANE_PREVIEW_PROGRAM)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ProgramRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        }
        ::execve(CORVANE_PREVIEW_PROGRAM, argv.data(), environ);
        ::_exit(127);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    if (pid < 0)
        return run;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return run;
    run.exitCode = WEXITSTATUS(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

QByteArray bytesOf(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

TEST(PreviewProgram, WritesThePageToStdoutOrAFile) {
    ScratchDir dir;
    const std::string input = dir.write("bench.vyr", makeRealisticLog({.seconds = 5}).bytes);
    const ProgramRun toStdout = runPreview({input});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
    EXPECT_TRUE(toStdout.out.startsWith("<!doctype html>"));
    EXPECT_TRUE(toStdout.out.contains("<h1 title=\"bench\">bench</h1>"));
    EXPECT_TRUE(toStdout.out.contains("<title>bench</title>"));
    EXPECT_TRUE(toStdout.err.isEmpty()) << toStdout.err.toStdString();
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
    EXPECT_TRUE(run.out.contains(">caf\xEF\xBF\xBD-\xEF\xBF\xBD</h1>"));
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
    EXPECT_EQ(readFile(input), bytesOf(bytes));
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

TEST(PreviewProgram, TheBrowserTabNamesTheLogEscaped) {
    ScratchDir dir;
    const std::string input = dir.write("a&b <x>.2024.vyr", makeRealisticLog({.seconds = 1}).bytes);
    const ProgramRun run = runPreview({input});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("<title>a&amp;b &lt;x&gt;.2024</title>\n<style>"));
}

// A file that cannot be read, or of which nothing reads as a log, gives no page: the program
// says why, naming the file, and exits 1; an output file asked for is not created.
TEST(PreviewProgram, AFileThatIsNoReadableLogFailsWithAMessage) {
    ScratchDir dir;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.path("folder.vyr"))));
    const Bytes text{'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
    struct Case {
        std::string path;
        std::string why;
    };
    const std::vector<Case> cases{
        {dir.path("missing.vyr"),
         "cannot read " + dir.path("missing.vyr") + ": No such file or directory"},
        {dir.path("folder.vyr"), "cannot read " + dir.path("folder.vyr") + ": Is a directory"},
        {dir.write("notes.txt", text),
         dir.path("notes.txt") + " is not a .vyr log: Stopped parsing with 13 trailing bytes."},
        {dir.write("zeros.vyr", Bytes(64, 0)),
         dir.path("zeros.vyr") + " is not a .vyr log: Stopped parsing at byte 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramRun run = runPreview({c.path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.toStdString(), "corvane-preview: " + c.why + "\n");

        const std::string page = dir.path("page.html");
        EXPECT_EQ(runPreview({c.path, "-o", page}).exitCode, 1);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(page)));
    }
}

// A log that reads only in part still gives its page, which says what stopped the parse; the
// program warns on standard error and succeeds.
TEST(PreviewProgram, ALogReadInPartGivesItsPageAndAWarning) {
    ScratchDir dir;
    Bytes bytes = makeRealisticLog({.seconds = 2}).bytes;
    bytes.insert(bytes.end(), {0x80, 0x00, 0x40});
    const std::string input = dir.write("cut.vyr", bytes);
    const ProgramRun run = runPreview({input});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("<!doctype html>"));
    EXPECT_TRUE(run.out.contains("<dt>Parser</dt><dd>Stopped parsing with 3 trailing bytes.</dd>"));
    EXPECT_EQ(run.err.toStdString(), "corvane-preview: warning: " + input +
                                         " was read only in part: Stopped parsing with 3 "
                                         "trailing bytes.\n");

    // An empty log is a log without records: its page, and a word that it holds nothing.
    const std::string empty = dir.write("empty.vyr", Bytes{});
    const ProgramRun emptyRun = runPreview({empty});
    EXPECT_EQ(emptyRun.exitCode, 0);
    EXPECT_TRUE(emptyRun.out.endsWith("</html>"));
    EXPECT_EQ(emptyRun.err.toStdString(),
              "corvane-preview: warning: " + empty + " holds no log records\n");
}

// An output that cannot be written fails with a message, and leaves neither a partial page nor
// a temporary file; a page written before stays as it was.
TEST(PreviewProgram, AnOutputThatCannotBeWrittenLeavesNoHalfPage) {
    ScratchDir dir;
    const std::string input = dir.write("run.vyr", makeRealisticLog({.seconds = 2}).bytes);

    const std::string nowhere = dir.path("no-such-folder/page.html");
    const ProgramRun missingFolder = runPreview({input, "-o", nowhere});
    EXPECT_EQ(missingFolder.exitCode, 1);
    EXPECT_TRUE(missingFolder.err.startsWith(
        QByteArray::fromStdString("corvane-preview: cannot write " + nowhere + ": ")));

    const std::string page = dir.path("page.html");
    QFile previous(QString::fromStdString(page));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("the page of an earlier run");
    previous.close();
    const ProgramRun full = runPreview({input, "-o", page}, 4096);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err.toStdString(),
              "corvane-preview: cannot write " + page + ": File too large\n");
    EXPECT_EQ(readFile(page), QByteArray("the page of an earlier run"));
    const QStringList left =
        QDir(QString::fromStdString(dir.path(""))).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList({"page.html", "run.vyr"}));

    // Standard output that cannot take the page fails too.
    const ProgramRun toFull = runPreview({input}, 4096);
    EXPECT_EQ(toFull.exitCode, 1);
    EXPECT_TRUE(toFull.err.startsWith("corvane-preview: writing the page to standard output "
                                      "failed: "));
}
