/*
 * Drives a modal dialog that collects the password for activating a device, and optionally three
 * security questions. The constructor builds the widgets, restores the show/hide and remember
 * choices from ActivationOptions, and asks the SecretStore for a remembered or preset password to
 * prefill both fields. Typing updates a three-bar strength meter, and clicking a rotation button
 * emits sig_imgRotation at once. onSaveBtnClick checks the password policy, then the questions
 * when shown, then the confirmation, stopping at the first failure with a tooltip. On success it
 * stores or erases the remembered password, emits sig_avtivationSave and accepts.
 */
#include "ipc/ui/ActivationDlg.h"

#include "base/AppPaths.h"
#include "base/Language.h"
#include "base/SecretStore.h"
#include "ipc/ActivationSettings.h"
#include "ipc/ui/PasswordPolicyDlg.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// Colour of a bar the current strength does not reach.
const char kGray[] = "#C8C8C8";

// Builds both password fields alike: length capped by the policy, input limited by the validator
// to characters from U+0000 to U+00FF, and text hidden until an eye toggle shows it.
QLineEdit* passwordField(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(PasswordPolicy::kMaxInputLength);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x00-\\xff]*")), edit));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Colours a meter bar through its style sheet. The whole sheet is replaced on each call, so the
// rounded corners are set every time.
void paint(QLabel* label, const char* colour)
{
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(QLatin1String(colour)));
}

} // namespace

// Without a store argument the shared SecretStore::instance() is used. The weak-password list is
// loaded once here, and setWeakPasswords can replace it.
ActivationDlg::ActivationDlg(PasswordPolicy::Level level, QWidget* parent, SecretStore* store)
    : QDialog(parent), m_level(level), m_store(store ? store : &SecretStore::instance()),
      m_weakPasswords(PasswordPolicy::loadWeakPasswords(PasswordPolicy::weakPasswordFile()))
{
    setObjectName(QStringLiteral("ActivationDlg"));
    setWindowTitle(langText(990802, QStringLiteral("Activate Device")));
    setModal(true);
    // The widgets must exist before the restored options below are applied to them.
    buildForm();

    const ActivationOptions options = ActivationOptions::load();
    m_passwordShown = options.passwordShown;
    m_confirmShown = options.confirmPasswordShown;
    m_remember->setChecked(options.savePassword);
    // Sets the echo modes and eye icons from the two restored flags.
    applyEchoModes();

    // A remembered password comes first; otherwise a preset one, if this copy was given one.
    const QString configPath = AppPaths::filePath(QStringLiteral("config.cfg"));
    const QString preset = ActivationSecrets::presetFromConfig(configPath);
    if (!preset.isEmpty()) {
        // The file keeps the preset until the store has it: without a store it must not be lost.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            connect(m_store, &SecretStore::stored, m_store, [connection, configPath](const QString& key) {
                if (key != ActivationSecrets::presetKey())
                    return;
                ActivationSecrets::blankPresetInConfig(configPath);
                QObject::disconnect(*connection);
            });
        // The handler was connected before this call, so a stored signal emitted during save is
        // still caught. The connection lives in a shared pointer the handler holds, which lets it
        // disconnect itself after the first signal for the preset key.
        m_store->save(ActivationSecrets::presetKey(), preset, true);
    }
    // Ignores empty results and never overwrites text already present, whether the user typed it
    // or an earlier result filled it. The first non-empty password to arrive therefore stays.
    auto fill = [this](const QString& password) {
        if (password.isEmpty() || !m_password->text().isEmpty())
            return;
        m_password->setText(password);
        m_confirm->setText(password);
    };
    // The remembered key is asked for only when the user chose to remember, while the preset key
    // is always asked for.
    if (options.savePassword)
        m_store->load(ActivationSecrets::rememberedKey(), this, fill);
    m_store->load(ActivationSecrets::presetKey(), this, fill);
}

// Lays out the form from top to bottom and wires every signal. It is called once, from the
// constructor, and ends by painting the empty meter.
void ActivationDlg::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    // The user name is fixed text, not an input.
    auto* user = new QLabel(QStringLiteral("admin"), this);
    user->setObjectName(QStringLiteral("label_user"));
    form->addRow(langText(990803, QStringLiteral("User Name:")), user);

    m_password = passwordField(QStringLiteral("password_lineEdit"), this);
    // The eye action sits inside the field's right end, and applyEchoModes replaces its icon.
    m_passwordEye = m_password->addAction(QIcon(QStringLiteral(":/Main/close_eye_password")),
                                          QLineEdit::TrailingPosition);
    form->addRow(langText(990804, QStringLiteral("Password:")), m_password);

    auto* meter = new QHBoxLayout;
    m_labelWeak = new QLabel(this);
    m_labelWeak->setObjectName(QStringLiteral("label_weak"));
    m_labelMedium = new QLabel(this);
    m_labelMedium->setObjectName(QStringLiteral("label_medium"));
    m_labelHigh = new QLabel(this);
    m_labelHigh->setObjectName(QStringLiteral("label_high"));
    for (QLabel* bar : {m_labelWeak, m_labelMedium, m_labelHigh}) {
        // The fixed height and minimum width keep the bars visible while they are empty.
        bar->setFixedHeight(6);
        bar->setMinimumWidth(50);
        meter->addWidget(bar);
    }
    m_levelText = new QLabel(this);
    m_levelText->setObjectName(QStringLiteral("label_level"));
    // Room for the longest level word from the start, so that neither the row nor the buttons below
    // move when a level appears.
    const QFontMetrics metrics(m_levelText->font());
    int levelWidth = 0;
    for (const QString& level :
         {langText(32040, QStringLiteral("Weak")), langText(32041, QStringLiteral("Medium")),
          langText(32042, QStringLiteral("High"))})
        levelWidth = std::max(levelWidth, metrics.horizontalAdvance(level));
    m_levelText->setMinimumSize(levelWidth + 4, metrics.height());
    meter->addWidget(m_levelText);
    auto* policyTip = new QPushButton(langText(990805, QStringLiteral("Password policy")), this);
    policyTip->setObjectName(QStringLiteral("pwdPolicyTipButton"));
    policyTip->setFlat(true);
    policyTip->setCursor(Qt::PointingHandCursor);
    meter->addWidget(policyTip);
    form->addRow(QString(), meter);

    m_confirm = passwordField(QStringLiteral("confirm_lineEdit"), this);
    m_confirmEye =
        m_confirm->addAction(QIcon(QStringLiteral(":/Main/close_eye_password")), QLineEdit::TrailingPosition);
    form->addRow(langText(990806, QStringLiteral("Confirm Password:")), m_confirm);

    m_remember = new QCheckBox(langText(990807, QStringLiteral("Remember Password?")), this);
    m_remember->setObjectName(QStringLiteral("checkBox_rememberPassword"));
    form->addRow(QString(), m_remember);

    auto* rotationRow = new QHBoxLayout;
    m_rotationOff = new QRadioButton(langText(990808, QStringLiteral("off")), this);
    m_rotationOff->setObjectName(QStringLiteral("radioButton_rotationOff"));
    m_rotationOff->setChecked(true);
    m_rotation180 = new QRadioButton(langText(990809, QStringLiteral("Rotating 180")), this);
    m_rotation180->setObjectName(QStringLiteral("radioButton_rotation180"));
    auto* rotationGroup = new QButtonGroup(this);
    // Off is preselected. The ids 0 and 180 are what sig_imgRotation receives when a button is
    // clicked.
    rotationGroup->addButton(m_rotationOff, 0);
    rotationGroup->addButton(m_rotation180, 180);
    rotationRow->addWidget(m_rotationOff);
    rotationRow->addWidget(m_rotation180);
    rotationRow->addStretch();
    form->addRow(langText(990810, QStringLiteral("Image Rotation:")), rotationRow);

    m_showQuestions = new QCheckBox(langText(990811, QStringLiteral("Set the Security Question")), this);
    m_showQuestions->setObjectName(QStringLiteral("showquestion_checkBox"));
    layout->addWidget(m_showQuestions);

    m_questionBox = new QWidget(this);
    auto* questionForm = new QFormLayout(m_questionBox);
    const QStringList questions = PasswordPolicy::securityQuestions();
    // Each combo starts on a different entry (0, 1 and 2), so the three defaults differ.
    for (int i = 0; i < 3; ++i) {
        m_questions[i] = new QComboBox(m_questionBox);
        m_questions[i]->setObjectName(QStringLiteral("question%1_comboBox").arg(i + 1));
        m_questions[i]->addItems(questions);
        m_questions[i]->setCurrentIndex(i);
        // The custom question is typed over the last entry; Enter must not add the text as a new entry
        // (which would leave the custom entry and send an empty question).
        m_questions[i]->setInsertPolicy(QComboBox::NoInsert);
        m_answers[i] = new QLineEdit(m_questionBox);
        m_answers[i]->setObjectName(QStringLiteral("answer%1_lineEdit").arg(i + 1));
        questionForm->addRow(langText(990812, QStringLiteral("Question %1:")).arg(i + 1), m_questions[i]);
        questionForm->addRow(langText(990813, QStringLiteral("Answer %1:")).arg(i + 1), m_answers[i]);
    }
    layout->addWidget(m_questionBox);
    // The question area starts hidden, to match the unchecked box.
    showQuestions(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = new QPushButton(langText(990814, QStringLiteral("OK")), this);
    save->setObjectName(QStringLiteral("saveButton"));
    // Enter in the dialog triggers OK.
    save->setDefault(true);
    auto* close = new QPushButton(langText(990815, QStringLiteral("Cancel")), this);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_password, &QLineEdit::textChanged, this, &ActivationDlg::showPWLevel);
    connect(m_passwordEye, &QAction::triggered, this, &ActivationDlg::setPasswordEchoMode);
    connect(m_confirmEye, &QAction::triggered, this, &ActivationDlg::setConfirmPasswordEchoMode);
    connect(policyTip, &QPushButton::clicked, this, &ActivationDlg::onPwdPolicyTipClicked);
    connect(m_showQuestions, &QCheckBox::toggled, this, &ActivationDlg::showQuestions);
    // activated fires only on a user choice, not on setCurrentIndex from code, so the
    // setCurrentIndex call in questionChosen does not call questionChosen again.
    connect(m_questions[0], qOverload<int>(&QComboBox::activated), this,
            &ActivationDlg::onQuestion1ComboBoxClicked);
    connect(m_questions[1], qOverload<int>(&QComboBox::activated), this,
            &ActivationDlg::onQuestion2ComboBoxClicked);
    connect(m_questions[2], qOverload<int>(&QComboBox::activated), this,
            &ActivationDlg::onQuestion3ComboBoxClicked);
    connect(rotationGroup, &QButtonGroup::idClicked, this, &ActivationDlg::sig_imgRotation);
    connect(save, &QPushButton::clicked, this, &ActivationDlg::onSaveBtnClick);
    connect(close, &QPushButton::clicked, this, &ActivationDlg::reject);
    showPWLevel();
}

// Replaces the list loaded in the constructor and rates the current text again at once.
void ActivationDlg::setWeakPasswords(const QSet<QString>& list)
{
    m_weakPasswords = list;
    showPWLevel();
}

void ActivationDlg::showPWLevel()
{
    using PasswordPolicy::Strength;
    // All bars go back to gray first, so a lower strength clears bars a higher one painted. Weak
    // paints one bar, Medium two and High all three.
    m_strength = PasswordPolicy::strength(m_password->text(), m_weakPasswords);
    for (QLabel* bar : {m_labelWeak, m_labelMedium, m_labelHigh})
        paint(bar, kGray);
    switch (m_strength) {
    case Strength::None:
        m_levelText->clear();
        break;
    case Strength::Weak:
        paint(m_labelWeak, "#E53935");
        m_levelText->setText(langText(32040, QStringLiteral("Weak")));
        break;
    case Strength::Medium:
        paint(m_labelWeak, "#FB8C00");
        paint(m_labelMedium, "#FB8C00");
        m_levelText->setText(langText(32041, QStringLiteral("Medium")));
        break;
    case Strength::High:
        for (QLabel* bar : {m_labelWeak, m_labelMedium, m_labelHigh})
            paint(bar, "#43A047");
        m_levelText->setText(langText(32042, QStringLiteral("High")));
        break;
    }
}

void ActivationDlg::onPwdPolicyTipClicked()
{
    // Shown modally on the stack; the call returns when the policy dialog closes.
    PasswordPolicyDlg dialog(m_level, this);
    dialog.exec();
}

// The three slots differ only in which question row they pass on.
void ActivationDlg::onQuestion1ComboBoxClicked(int index)
{
    questionChosen(0, index);
}

void ActivationDlg::onQuestion2ComboBoxClicked(int index)
{
    questionChosen(1, index);
}

void ActivationDlg::onQuestion3ComboBoxClicked(int index)
{
    questionChosen(2, index);
}

void ActivationDlg::questionChosen(int which, int index)
{
    QComboBox* combo = m_questions[which];
    const bool custom = index == PasswordPolicy::kCustomQuestion;
    // Does nothing when the combo's editability already matches the choice, such as picking
    // another fixed question while a fixed one was shown. Leaving the custom entry makes the combo
    // read-only again.
    if (combo->isEditable() == custom)
        return;
    combo->setEditable(custom);
    if (custom) {
        // The entry's caption is not a question: the user writes one in its place.
        combo->setCurrentIndex(index);
        combo->setEditText(QString());
        combo->lineEdit()->setPlaceholderText(langText(32032, QStringLiteral("Customized Question")));
        combo->setFocus();
    }
}

void ActivationDlg::showQuestions(bool shown)
{
    // adjustSize lets the dialog grow or shrink with the question area.
    m_questionBox->setVisible(shown);
    adjustSize();
}

void ActivationDlg::setPasswordEchoMode()
{
    // Flips and stores the field's flag. The options are loaded again before saving so that the
    // other stored choices are kept.
    m_passwordShown = !m_passwordShown;
    applyEchoModes();
    ActivationOptions options = ActivationOptions::load();
    options.passwordShown = m_passwordShown;
    options.save();
}

void ActivationDlg::setConfirmPasswordEchoMode()
{
    m_confirmShown = !m_confirmShown;
    applyEchoModes();
    ActivationOptions options = ActivationOptions::load();
    options.confirmPasswordShown = m_confirmShown;
    options.save();
}

void ActivationDlg::applyEchoModes()
{
    const auto icon = [](bool shown) {
        return QIcon(shown ? QStringLiteral(":/Main/eye_password")
                           : QStringLiteral(":/Main/close_eye_password"));
    };
    m_password->setEchoMode(m_passwordShown ? QLineEdit::Normal : QLineEdit::Password);
    m_confirm->setEchoMode(m_confirmShown ? QLineEdit::Normal : QLineEdit::Password);
    m_passwordEye->setIcon(icon(m_passwordShown));
    m_confirmEye->setIcon(icon(m_confirmShown));
}

// m_lastError keeps the message for later reading, and the tooltip appears under the field's
// bottom-left corner.
void ActivationDlg::refuse(QWidget* field, const QString& message)
{
    m_lastError = message;
    field->setFocus();
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), message, field);
}

void ActivationDlg::onSaveBtnClick()
{
    const QString password = m_password->text();
    // The policy comes first: a bad password is refused before the questions or the confirmation
    // are looked at.
    const PasswordPolicy::Verdict verdict = PasswordPolicy::checkPassword(password, m_level);
    if (!verdict.ok()) {
        refuse(m_password, verdict.message);
        return;
    }

    PasswordPolicy::Question questions[3];
    const bool withQuestions = m_showQuestions->isChecked();
    // The questions are read whether or not they are shown, and are passed on in the signal either
    // way. Only the custom entry's typed text becomes the question, trimmed.
    for (int i = 0; i < 3; ++i) {
        questions[i].type = m_questions[i]->currentIndex();
        if (questions[i].type == PasswordPolicy::kCustomQuestion)
            questions[i].question = m_questions[i]->lineEdit()->text().trimmed();
        questions[i].answer = m_answers[i]->text();
    }
    if (withQuestions) {
        const PasswordPolicy::QuestionVerdict questionVerdict = PasswordPolicy::checkQuestions(questions);
        if (!questionVerdict.ok()) {
            // questionIndex is 1-based, so 1 names the first row; onAnswer picks the answer field
            // instead of the combo.
            const int i = questionVerdict.questionIndex - 1;
            refuse(questionVerdict.onAnswer ? static_cast<QWidget*>(m_answers[i]) : m_questions[i],
                   questionVerdict.message);
            return;
        }
    }
    // Checked last, so a mismatch is reported only once the password and questions pass.
    if (m_confirm->text() != password) {
        refuse(m_confirm, langText(90015, QStringLiteral("The two passwords do not match!")));
        return;
    }

    // Past all checks the last error is cleared, and the remember choice is saved before the
    // password itself is stored or erased.
    m_lastError.clear();
    ActivationOptions options = ActivationOptions::load();
    options.savePassword = m_remember->isChecked();
    options.save();
    if (options.savePassword)
        m_store->save(ActivationSecrets::rememberedKey(), password, true);
    else
        m_store->erase(ActivationSecrets::rememberedKey(), true);

    // withQuestions travels with the questions so that the receiver can ignore them when the box
    // was unchecked.
    emit sig_avtivationSave(password, withQuestions, questions[0].type, questions[0].question,
                            questions[0].answer, questions[1].type, questions[1].question,
                            questions[1].answer, questions[2].type, questions[2].question,
                            questions[2].answer, false);
    accept();
}

// Cancel and Escape both come here, and sig_closeDlg is emitted before the dialog closes.
void ActivationDlg::reject()
{
    emit sig_closeDlg();
    QDialog::reject();
}
