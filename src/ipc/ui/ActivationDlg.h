#pragma once

#include "ipc/PasswordPolicy.h"

#include <QDialog>
#include <QSet>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;
class SecretStore;

// Asks for the first administrator password of the cameras to activate, and optionally three
// security questions, checking them against the strictest policy level among those cameras.
class ActivationDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit ActivationDlg(PasswordPolicy::Level level, QWidget* parent = nullptr,
                           SecretStore* store = nullptr);

    PasswordPolicy::Level level() const { return m_level; }
    // The message of the last refused save (empty after a good one).
    QString lastError() const { return m_lastError; }
    // The rating the meter shows now.
    PasswordPolicy::Strength shownStrength() const { return m_strength; }
    // Replaces the list of known weak passwords (read from "weakPW.txt" by default).
    void setWeakPasswords(const QSet<QString>& list);

signals:
    void sig_avtivationSave(const QString& password, bool bChecked, int type1, const QString& question1,
                            const QString& answer1, int type2, const QString& question2,
                            const QString& answer2, int type3, const QString& question3,
                            const QString& answer3, bool bIsPcap);
    void sig_closeDlg();
    void sig_imgRotation(int nValue);

public slots:
    void onSaveBtnClick();
    void showPWLevel();
    void onPwdPolicyTipClicked();
    void onQuestion1ComboBoxClicked(int index);
    void onQuestion2ComboBoxClicked(int index);
    void onQuestion3ComboBoxClicked(int index);
    void setPasswordEchoMode();
    void setConfirmPasswordEchoMode();

protected:
    void reject() override;

private:
    void buildForm();
    void questionChosen(int which, int index);
    void refuse(QWidget* field, const QString& message);
    void showQuestions(bool shown);
    void applyEchoModes();

    PasswordPolicy::Level m_level;
    SecretStore* m_store;
    QSet<QString> m_weakPasswords;
    PasswordPolicy::Strength m_strength = PasswordPolicy::Strength::None;
    QString m_lastError;
    bool m_passwordShown = false;
    bool m_confirmShown = false;

    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QAction* m_passwordEye = nullptr;
    QAction* m_confirmEye = nullptr;
    QLabel* m_labelWeak = nullptr;
    QLabel* m_labelMedium = nullptr;
    QLabel* m_labelHigh = nullptr;
    QLabel* m_levelText = nullptr;
    QCheckBox* m_remember = nullptr;
    QCheckBox* m_showQuestions = nullptr;
    QWidget* m_questionBox = nullptr;
    QComboBox* m_questions[3] = {};
    QLineEdit* m_answers[3] = {};
    QRadioButton* m_rotationOff = nullptr;
    QRadioButton* m_rotation180 = nullptr;
};
