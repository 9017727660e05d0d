#pragma once

#include "widgets/ui/MessageTipBox.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

// Answers the next MessageTipBox a test action opens, from inside its modal loop, and records what it
// said. The action runs normally; nothing blocks.
struct ModalAnswer
{
    QString title;
    QString text;
    bool seen = false;
};

inline std::shared_ptr<ModalAnswer> answerNextBox(bool accept)
{
    auto answer = std::make_shared<ModalAnswer>();
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [answer, poll, accept] {
        auto* box = qobject_cast<MessageTipBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer->seen = true;
        answer->title = box->windowTitle();
        answer->text = box->text();
        poll->stop();
        poll->deleteLater();
        if (accept)
            box->accept();
        else
            box->reject();
    });
    poll->start();
    return answer;
}
