// Answers the next message box that comes up by pressing one of its buttons, as a user would.
#pragma once

#include "tests/support/CaseGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The message box that is up and shown, if any.
inline QMessageBox* shownMessageBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// Calls its step with the message box that is up, on every 5 ms turn one is, from its making
// until it stops: what a test does while a question is up, as the user would then. The step may
// stop the watch; a watch is also the context of a give-up timer of the test's own.
class MessageBoxWatch final : public QTimer {
public:
    explicit MessageBoxWatch(std::function<void(QMessageBox&)> step) {
        setInterval(5);
        QObject::connect(this, &QTimer::timeout, [this, step = std::move(step)] {
            if (QMessageBox* box = shownMessageBox(); box && isActive())
                step(*box);
        });
        start();
    }
};

struct MessageBoxAnswer {
    QString question;
    bool seen = false;
};

// The answers still looking for their question, with the button each would press.
inline std::vector<std::pair<QPointer<QTimer>, QString>>& messageBoxAnswersLooking() {
    static std::vector<std::pair<QPointer<QTimer>, QString>> looking;
    std::erase_if(looking, [](const auto& answer) { return !answer.first; });
    return looking;
}

// Presses the button with this text in the next message box that comes up; `seen` and
// `question` tell whether one came up and what it asked. Looks for one for two seconds, or
// until `context` (when given) or the case goes, whichever comes first.
inline std::shared_ptr<MessageBoxAnswer> answerNextMessageBox(const QString& button,
                                                              QObject* context = nullptr) {
    auto answer = std::make_shared<MessageBoxAnswer>();
    auto* poll = new QTimer(context ? context : CaseGuard::caseScope());
    poll->setInterval(5);
    messageBoxAnswersLooking().emplace_back(poll, button);
    QObject::connect(poll, &QTimer::timeout, poll, [answer, button, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer->seen = true;
        answer->question = box->text();
        poll->deleteLater();
        poll->stop();
        QStringList offered;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
            offered << b->text();
        }
        // Another answer still looking may be the one for this question.
        for (const auto& [other, itsButton] : messageBoxAnswersLooking())
            if (other != poll && other->isActive() && offered.contains(itsButton))
                return;
        // Nobody would ever answer it: the case ends instead of waiting in the question.
        CaseGuard::abandon("no \"" + button.toStdString() + "\" in the question \"" +
                           box->text().toStdString() + "\" (it offers \"" +
                           offered.join(QStringLiteral("\", \"")).toStdString() + "\")");
    });
    poll->start();
    // Nobody asked within two seconds: stop looking.
    QTimer::singleShot(2000, poll, [poll] { poll->deleteLater(); });
    return answer;
}
