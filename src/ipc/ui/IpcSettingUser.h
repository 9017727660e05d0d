#pragma once

#include "ipc/PasswordPolicy.h"

#include <QJsonArray>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

// The User page of the camera settings: the three security questions with their answers, given to
// every checked camera on save. The answers are never read back from a camera; the questions are.
class IpcSettingUser : public QWidget
{
    Q_OBJECT

public:
    explicit IpcSettingUser(QWidget* parent = nullptr);

    // The questions a camera holds ({"type": n, "question": text} each), to start the form from.
    void setQuestions(const QJsonArray& questions);
    // The form's questions; empty answers stay empty (check() says so).
    void questions(PasswordPolicy::Question (&out)[3]) const;
    // The first rule the form breaks, as the activation dialog checks it.
    PasswordPolicy::QuestionVerdict check() const;
    void retranslate();

signals:
    void saveRequested();

private:
    void onQuestionChosen(int question, int index);

    QComboBox* m_questions[3] = {};
    QLineEdit* m_answers[3] = {};
    QLabel* m_questionLabels[3] = {};
    QLabel* m_answerLabels[3] = {};
};
