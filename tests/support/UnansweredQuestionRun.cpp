// A window test program whose first case is left under a question that nobody answers, and whose
// second case comes after it (CaseGuardTest runs it and reads what it reported). The guard's
// bound is short here, so the run takes seconds.
#include "tests/support/CaseGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class LeftCase : public ::testing::Test {
protected:
    void SetUp() override { CaseGuard::setNestedLoopBound(1500ms); }
};

} // namespace

// Closing an edited window asks whether to save it; nobody answers.
TEST_F(LeftCase, UnderAnUnansweredQuestion) {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("run.vyr"));
    window->show();
    QMessageBox question(QMessageBox::Question, QStringLiteral("Corvane"),
                         QStringLiteral("Do you want to save the changes to run.vyr?"),
                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window);
    question.setWindowTitle(QStringLiteral("Save changes"));
    question.exec();
}

// The case after it starts clean: no question or window of the case before is left, and it is
// not taken for abandoned.
TEST_F(LeftCase, TheNextCaseRuns) {
    EXPECT_FALSE(CaseGuard::isAbandoned());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}
