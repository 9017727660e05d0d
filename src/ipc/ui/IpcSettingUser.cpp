/*
 * Builds a three-row form, each row a security-question combo box with an answer line edit, and
 * moves it to and from the camera's records. setQuestions fills the rows from a camera's question
 * list and clears the answers; questions() reads the rows back as PasswordPolicy::Question
 * records, and check() passes those to PasswordPolicy::checkQuestions. Choosing the
 * custom-question entry makes that combo editable so its text is the question itself. retranslate
 * reloads every combo's items from PasswordPolicy::securityQuestions while keeping each selection
 * and any typed custom question.
 */
#include "IpcSettingUser.h"

#include "base/Language.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

IpcSettingUser::IpcSettingUser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ipcSettingUser"));
    auto* form = new QFormLayout;
    for (int i = 0; i < 3; ++i) {
        m_questions[i] = new QComboBox(this);
        m_questions[i]->setObjectName(QStringLiteral("question%1_comboBox").arg(i + 1));
        m_answers[i] = new QLineEdit(this);
        m_answers[i]->setObjectName(QStringLiteral("answer%1_lineEdit").arg(i + 1));
        m_questionLabels[i] = new QLabel(this);
        m_answerLabels[i] = new QLabel(this);
        form->addRow(m_questionLabels[i], m_questions[i]);
        form->addRow(m_answerLabels[i], m_answers[i]);
        // activated fires only on a user's choice, not on setCurrentIndex, so code that sets an
        // index must call onQuestionChosen itself, as setQuestions does.
        connect(m_questions[i], qOverload<int>(&QComboBox::activated), this,
                [this, i](int index) { onQuestionChosen(i, index); });
    }
    auto* save = new QPushButton(langText(990945, QStringLiteral("Save Parameters")), this);
    save->setObjectName(QStringLiteral("saveUserButton"));
    connect(save, &QPushButton::clicked, this, &IpcSettingUser::saveRequested);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(save, 0, Qt::AlignRight);
    box->addStretch();
    retranslate();
    // retranslate has just filled the items, so these indices exist; rows start on distinct
    // questions 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        m_questions[i]->setCurrentIndex(i);
}

void IpcSettingUser::retranslate()
{
    const QStringList texts = PasswordPolicy::securityQuestions();
    for (int i = 0; i < 3; ++i) {
        // On the first call from the constructor the combos are still empty and this is -1, which
        // the qMax below turns into 0.
        const int chosen = m_questions[i]->currentIndex();
        // Captured before clear(), which drops the typed custom question along with the items.
        const QString own =
            chosen == PasswordPolicy::kCustomQuestion ? m_questions[i]->currentText() : QString();
        m_questions[i]->clear();
        m_questions[i]->addItems(texts);
        m_questions[i]->setCurrentIndex(qMax(0, chosen));
        if (!own.isEmpty())
            m_questions[i]->setEditText(own);
        m_questionLabels[i]->setText(
            langText(991075 + i, QStringLiteral("Security Question %1:").arg(i + 1)));
        m_answerLabels[i]->setText(langText(991078, QStringLiteral("Answer:")));
    }
}

void IpcSettingUser::onQuestionChosen(int question, int index)
{
    QComboBox* combo = m_questions[question];
    const bool own = index == PasswordPolicy::kCustomQuestion;
    combo->setEditable(own);
    if (own)
        combo->setEditText(QString());
}

void IpcSettingUser::setQuestions(const QJsonArray& questions)
{
    // Entries beyond the third are ignored; with fewer than three, the remaining rows keep what
    // they showed.
    for (int i = 0; i < 3 && i < questions.size(); ++i) {
        const QJsonObject question = questions.at(i).toObject();
        const int type = question.value(QLatin1String("type")).toInt(-1);
        // A missing or out-of-range type skips the row entirely, so its answer is not cleared
        // either.
        if (type < 0 || type >= m_questions[i]->count())
            continue;
        m_questions[i]->setCurrentIndex(type);
        onQuestionChosen(i, type);
        // Set after onQuestionChosen, which empties the edit text of a custom row.
        if (type == PasswordPolicy::kCustomQuestion)
            m_questions[i]->setEditText(question.value(QLatin1String("question")).toString());
        m_answers[i]->clear();
    }
}

void IpcSettingUser::questions(PasswordPolicy::Question (&out)[3]) const
{
    for (int i = 0; i < 3; ++i) {
        // The type is the combo index, so the item order from securityQuestions must match the
        // type numbers setQuestions reads; on a custom row currentText is the typed question.
        out[i].type = m_questions[i]->currentIndex();
        out[i].question = m_questions[i]->currentText();
        out[i].answer = m_answers[i]->text();
    }
}

PasswordPolicy::QuestionVerdict IpcSettingUser::check() const
{
    PasswordPolicy::Question form[3];
    questions(form);
    return PasswordPolicy::checkQuestions(form);
}
