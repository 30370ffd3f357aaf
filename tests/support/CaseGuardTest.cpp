// A case of a window test program left under a question that nobody answers fails by itself,
// and the program goes on with the next case, instead of hanging until the test runner stops
// the whole program with no case after it reported.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

TEST(CaseGuard, ACaseLeftUnderAnUnansweredQuestionFailsAndTheNextCaseRuns) {
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(CORVANE_UNANSWERED_QUESTION_RUN), QStringList{});
    ASSERT_TRUE(run.waitForStarted(30000)) << run.errorString().toStdString();
    // The guard ends the case in 1.5 s; a run that hangs is stopped well before the runner's
    // own limit.
    const bool ended = run.waitForFinished(60000);
    if (!ended) {
        run.kill();
        run.waitForFinished(10000);
    }
    const QString out = QString::fromLocal8Bit(run.readAll());
    ASSERT_TRUE(ended) << "the program hung under the question:\n" << out.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_NE(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("the case stayed in a nested event loop for 1500 ms "
                                            "under an unanswered QMessageBox \"Save changes\"")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  FAILED  ] LeftCase.UnderAnUnansweredQuestion (")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[       OK ] LeftCase.TheNextCaseRuns (")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test.")))
        << out.toStdString();
}
