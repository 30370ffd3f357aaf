// Answers the next message box that comes up by pressing one of its buttons, as a user would.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>

#include <memory>

struct MessageBoxAnswer {
    QString question;
    bool seen = false;
};

// Presses the button with this text in the next message box that comes up; `seen` and
// `question` tell whether one came up and what it asked. Looks for one for two seconds, or
// until `context` (when given) goes, whichever comes first.
inline std::shared_ptr<MessageBoxAnswer> answerNextMessageBox(const QString& button,
                                                              QObject* context = nullptr) {
    auto answer = std::make_shared<MessageBoxAnswer>();
    auto* poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [answer, button, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer->seen = true;
        answer->question = box->text();
        poll->deleteLater();
        poll->stop();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    poll->start();
    // Nobody asked within two seconds: stop looking.
    QTimer::singleShot(2000, poll, [poll] { poll->deleteLater(); });
    return answer;
}
