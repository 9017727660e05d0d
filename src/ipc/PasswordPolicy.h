#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// What a first administrator password and its security questions must satisfy. The activation dialog
// checks it before anything is sent; the device simulator applies the same rules on the device side,
// so both ends always agree on what a device of each level accepts.
namespace PasswordPolicy {

enum Level
{
    Low = 0,
    Strong = 1,
    Extreme = 2,
};

// The level a device announces by its password strength type; absent (-1) or unknown types count as
// the lowest, types above the highest known level as the highest.
Level levelOfStrengthType(int pwdStrengthType);
// Dialog caption of a level: "Low", "Strong", "Extreme".
QString levelName(Level level);

constexpr int kMaxPasswordLength = 64;
constexpr int kMaxInputLength = 65; // what the password fields accept, one above the rule

enum class Rule
{
    None,
    Empty,
    Length,         // 8..64 (9..64 at the highest level)
    LetterAndDigit, // at least one letter and one digit
    FourClasses,    // digit, upper case, lower case and a character outside [a-zA-Z0-9]
    SameAsUserName,
    KeyboardSequence,   // four keys in a row on the keyboard, or four numbers in order, either way
    RepeatedCharacters, // three identical characters in a row
};

struct Verdict
{
    Rule rule = Rule::None;
    int messageId = 0;
    QString message;
    bool ok() const { return rule == Rule::None; }
};

// The first rule of the level that the password breaks, with its message.
Verdict checkPassword(const QString& password, Level level,
                      const QString& userName = QStringLiteral("admin"));

// The rules of a level as the policy dialog lists them.
QStringList ruleTexts(Level level);

enum class Strength
{
    None, // too short or too long to rate
    Weak,
    Medium,
    High,
};

// The meter shown while typing. weakPasswords holds known weak passwords (one per line of
// "weakPW.txt"); any of them rates Weak whatever its characters.
Strength strength(const QString& password, const QSet<QString>& weakPasswords);
QSet<QString> loadWeakPasswords(const QString& path);
// "<program dir>/weakPW.txt".
QString weakPasswordFile();

// Security questions: the combo entries in order; the last one lets the user write a question.
QStringList securityQuestions();
constexpr int kCustomQuestion = 12;
constexpr int kMaxQuestionWeight = 120;

// Weight of a question or answer: one per ASCII character, two per other character, so that sixty
// CJK characters make 120.
int textWeight(const QString& text);

struct Question
{
    int type = 0; // combo index
    QString question;
    QString answer;
};

// The first question (1..3) that breaks a rule, with the message; questionIndex is 0 when all pass.
struct QuestionVerdict
{
    int questionIndex = 0;
    bool onAnswer = false; // the answer field (not the question) is at fault
    int messageId = 0;
    QString message;
    bool ok() const { return questionIndex == 0; }
};
QuestionVerdict checkQuestions(const Question (&questions)[3]);

} // namespace PasswordPolicy
