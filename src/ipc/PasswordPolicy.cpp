/*
 * Rates and checks administrator passwords and security questions. classesOf sorts each character
 * into digit, lower, upper or other, and both checkPassword and strength build on that.
 * checkPassword applies a level's rules in a fixed order and returns the first breach with its
 * looked-up message, while strength only grades for the meter. Questions and answers are measured
 * by weight rather than by length.
 */
#include "ipc/PasswordPolicy.h"

#include "base/AppPaths.h"
#include "base/Language.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>

namespace PasswordPolicy {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isAsciiLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}
bool isAsciiUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

struct Classes
{
    bool digit = false;
    bool lower = false;
    bool upper = false;
    bool other = false; // outside [a-zA-Z0-9]
};

// Only ASCII letters and digits count as such; an accented or CJK letter sets other, which the
// highest level accepts as its special character.
Classes classesOf(const QString& text)
{
    Classes classes;
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            classes.digit = true;
        else if (isAsciiLower(c))
            classes.lower = true;
        else if (isAsciiUpper(c))
            classes.upper = true;
        else
            classes.other = true;
    }
    return classes;
}

// Every four-character window is lowered and matched against each key row, forwards and backwards.
// "Pass4321x" is caught by the reversed "1234", and "QWER" by its lower form. The rows do not
// wrap, so "9012" matches neither way.
bool hasKeyboardSequence(const QString& password)
{
    static const QStringList rows = {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"),
                                     QStringLiteral("zxcvbnm"), QStringLiteral("1234567890")};
    const QString lower = password.toLower();
    for (int i = 0; i + 4 <= lower.size(); ++i) {
        const QString run = lower.mid(i, 4);
        QString reversed = run;
        std::reverse(reversed.begin(), reversed.end());
        for (const QString& row : rows) {
            if (row.contains(run) || row.contains(reversed))
                return true;
        }
    }
    return false;
}

// Characters are compared as they stand, so "aaA" is not three in a row, while "aaa" or "111" is.
bool hasThreeInARow(const QString& password)
{
    for (int i = 0; i + 2 < password.size(); ++i) {
        if (password.at(i) == password.at(i + 1) && password.at(i) == password.at(i + 2))
            return true;
    }
    return false;
}

struct RuleText
{
    int id;
    const char* text;
};

// Low and Strong each have one message covering all their rules. Extreme has one per rule, in the
// order checkPassword tests them, and ruleTexts lists them in that order.
const RuleText kLowText{32043,
                        "Password must be between 8 and 64 characters, including upper case letters, lower "
                        "case letters, numbers, and special characters. At least letters and numbers are "
                        "required."};
const RuleText kStrongText{32069, "Password must contain at least one letter and one digit, and be 8 to 64 "
                                  "characters long."};
const RuleText kExtremeTexts[] = {
    {32062, "Password must be between 9 and 64 characters."},
    {32063,
     "Password must contain at least one digit, uppercase letter, lowercase letter, and special character."},
    {32064, "Password cannot be the same as username."},
    {32065,
     "Password cannot contain 4 characters in a row that are sequentially ordered on the keyboard or 4 "
     "numbers in logical order."},
    {32066, "Password cannot contain 3 consecutive identical characters or numbers."},
};

QString textOf(const RuleText& rule)
{
    return langText(rule.id, QString::fromLatin1(rule.text));
}

Verdict refuse(Rule rule, const RuleText& text)
{
    return Verdict{rule, text.id, textOf(text)};
}

} // namespace

Level levelOfStrengthType(int pwdStrengthType)
{
    if (pwdStrengthType <= 0)
        return Low;
    return pwdStrengthType == 1 ? Strong : Extreme;
}

QString levelName(Level level)
{
    switch (level) {
    case Low:
        return QStringLiteral("Low");
    case Strong:
        return QStringLiteral("Strong");
    case Extreme:
        return QStringLiteral("Extreme");
    }
    // Reached only for a value outside the enumerators, such as a cast int.
    return {};
}

Verdict checkPassword(const QString& password, Level level, const QString& userName)
{
    // Emptiness is its own rule at every level, with a message that none of the level texts gives.
    if (password.isEmpty())
        return refuse(Rule::Empty, {110032, "Password can not be empty!"});
    const Classes classes = classesOf(password);
    const bool letterAndDigit = classes.digit && (classes.lower || classes.upper);
    // Low and Strong test the same rules, length and then a letter with a digit, and differ only
    // in the text they show. Length counts UTF-16 units.
    if (level == Low || level == Strong) {
        const RuleText& text = level == Low ? kLowText : kStrongText;
        if (password.size() < 8 || password.size() > kMaxPasswordLength)
            return refuse(Rule::Length, text);
        if (!letterAndDigit)
            return refuse(Rule::LetterAndDigit, text);
        return {};
    }
    // Past this point the highest level tests, in order: length, the four classes, an exact
    // case-sensitive match with the user name, keyboard runs and then repeats.
    if (password.size() < 9 || password.size() > kMaxPasswordLength)
        return refuse(Rule::Length, kExtremeTexts[0]);
    if (!(classes.digit && classes.lower && classes.upper && classes.other))
        return refuse(Rule::FourClasses, kExtremeTexts[1]);
    if (password == userName)
        return refuse(Rule::SameAsUserName, kExtremeTexts[2]);
    if (hasKeyboardSequence(password))
        return refuse(Rule::KeyboardSequence, kExtremeTexts[3]);
    if (hasThreeInARow(password))
        return refuse(Rule::RepeatedCharacters, kExtremeTexts[4]);
    return {};
}

QStringList ruleTexts(Level level)
{
    if (level == Low)
        return {textOf(kLowText)};
    if (level == Strong)
        return {textOf(kStrongText)};
    QStringList texts;
    for (const RuleText& rule : kExtremeTexts)
        texts.append(textOf(rule));
    return texts;
}

Strength strength(const QString& password, const QSet<QString>& weakPasswords)
{
    // Lengths out of range are not rated at all. List membership is tested before the classes, so
    // a listed password rates Weak whatever characters it holds.
    if (password.size() < 8 || password.size() > kMaxPasswordLength)
        return Strength::None;
    if (weakPasswords.contains(password))
        return Strength::Weak;
    const Classes classes = classesOf(password);
    // "abcdefg!1" has other and two kinds, so it rates High. "Abcdefgh1" has three kinds but no
    // other, so it rates Medium. "abcdefgh1" has two kinds and no other, so it rates Weak.
    const int kinds = int(classes.digit) + int(classes.lower) + int(classes.upper);
    if (classes.other && kinds >= 2)
        return Strength::High;
    if (kinds == 3)
        return Strength::Medium;
    return Strength::Weak;
}

QSet<QString> loadWeakPasswords(const QString& path)
{
    QSet<QString> list;
    QFile file(path);
    // A missing or unreadable file leaves an empty set, so only the class rules rate passwords.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return list;
    // A list of common passwords is small; a huge file is not one and is not read past this bound.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    QTextStream stream(file.read(kMaxBytes));
    QString line;
    while (stream.readLineInto(&line)) {
        // Lines are trimmed and blank ones dropped. strength looks the password up exactly as
        // typed, so matches are case-sensitive.
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            list.insert(entry);
    }
    return list;
}

QString weakPasswordFile()
{
    return AppPaths::dataDir() + QStringLiteral("/weakPW.txt");
}

QStringList securityQuestions()
{
    return {langText(32020, QStringLiteral("What's your father's name?")),
            langText(32021, QStringLiteral("What's your favorite sport?")),
            langText(32022, QStringLiteral("What's your mother's name?")),
            langText(32023, QStringLiteral("What's your mobile number?")),
            langText(32024, QStringLiteral("What's your first pet's name?")),
            langText(32025, QStringLiteral("What's your favorite book?")),
            langText(32026, QStringLiteral("What's your favorite game?")),
            langText(32027, QStringLiteral("What's your favorite food?")),
            langText(32028, QStringLiteral("What's your lucky number?")),
            langText(32029, QStringLiteral("What's your favorite color?")),
            langText(32030, QStringLiteral("What's your best friend's name?")),
            langText(32031, QStringLiteral("Where did you go on your first trip?")),
            langText(32032, QStringLiteral("Customized Question"))};
}

int textWeight(const QString& text)
{
    int weight = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // "ab" plus one CJK character weighs 4. A character outside the basic plane, stored as a
        // surrogate pair, weighs 2 once, and so does a lone surrogate.
        weight += c.unicode() < 0x80 ? 1 : 2;
        // A character outside the basic plane is one character, not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return weight;
}

QuestionVerdict checkQuestions(const Question (&questions)[3])
{
    const QString tooHeavy =
        langText(32036, QStringLiteral("Security Question&Answers can't be more than 120 bytes."));
    for (int i = 0; i < 3; ++i) {
        const Question& q = questions[i];
        // Only a custom question has typed text to check; for the others the combo supplies it.
        // Questions are reported 1-based, and onAnswer tells the dialog which field to focus.
        if (q.type == kCustomQuestion) {
            if (q.question.isEmpty())
                return {i + 1, false, 32034,
                        langText(32034, QStringLiteral("Security Question cannot be empty."))};
            if (textWeight(q.question) > kMaxQuestionWeight)
                return {i + 1, false, 32036, tooHeavy};
        }
        if (q.answer.isEmpty())
            return {i + 1, true, 32035, langText(32035, QStringLiteral("Security Answers cannot be empty."))};
        if (textWeight(q.answer) > kMaxQuestionWeight)
            return {i + 1, true, 32036, tooHeavy};
    }
    return {};
}

} // namespace PasswordPolicy
