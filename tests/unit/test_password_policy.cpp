#include "ipc/PasswordPolicy.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PasswordPolicy;

TEST(PasswordPolicy, RulesPerLevel)
{
    struct Case
    {
        const char* password;
        Level level;
        Rule rule;
        int id;
    };
    const Case cases[] = {
        {"", Low, Rule::Empty, 110032},
        {"abc1234", Low, Rule::Length, 32043},
        {"abcdefgh", Low, Rule::LetterAndDigit, 32043},
        {"abcdefg1", Low, Rule::None, 0},
        {"12345678", Strong, Rule::LetterAndDigit, 32069},
        {"abcdefg1", Strong, Rule::None, 0},
        {"Ab1!Ab1!", Extreme, Rule::Length, 32062},
        {"Abcdefgh1", Extreme, Rule::FourClasses, 32063},
        // Four ascending digits are refused; the same digits scattered pass.
        {"Xy!1234zq", Extreme, Rule::KeyboardSequence, 32065},
        {"Xy!1z2q34", Extreme, Rule::KeyboardSequence, 0},
        {"Xy!4321zq", Extreme, Rule::KeyboardSequence, 32065},
        {"Xy!QWERz9", Extreme, Rule::KeyboardSequence, 32065},
        {"Xy!lkjh9P", Extreme, Rule::KeyboardSequence, 32065},
        {"Xy!9aaa3P", Extreme, Rule::RepeatedCharacters, 32066},
        {"Xy!9aa3Pb", Extreme, Rule::None, 0},
    };
    for (const Case& c : cases) {
        const Verdict verdict = checkPassword(QString::fromLatin1(c.password), c.level);
        const Rule expected = c.id == 0 ? Rule::None : c.rule;
        EXPECT_EQ(verdict.rule, expected) << c.password;
        EXPECT_EQ(verdict.messageId, c.id) << c.password;
    }
    EXPECT_EQ(checkPassword(QString(65, QLatin1Char('a')) + QStringLiteral("1"), Strong).rule, Rule::Length);
    EXPECT_EQ(checkPassword(QStringLiteral("Adm!n1zq9"), Extreme, QStringLiteral("Adm!n1zq9")).rule,
              Rule::SameAsUserName);
}

TEST(PasswordPolicy, LevelOfDeviceStrengthType)
{
    EXPECT_EQ(levelOfStrengthType(-1), Low);
    EXPECT_EQ(levelOfStrengthType(0), Low);
    EXPECT_EQ(levelOfStrengthType(1), Strong);
    EXPECT_EQ(levelOfStrengthType(2), Extreme);
    EXPECT_EQ(levelOfStrengthType(7), Extreme);
}

TEST(PasswordPolicy, StrengthMeter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("weakPW.txt"));
    ASSERT_TRUE(TestSupport::writeFile(path, "Password1!\r\n\n  qwerty123  \n"));
    const QSet<QString> weak = loadWeakPasswords(path);
    EXPECT_EQ(weak.size(), 2);

    EXPECT_EQ(strength(QStringLiteral("Ab1!"), weak), Strength::None);
    EXPECT_EQ(strength(QString(65, QLatin1Char('a')), weak), Strength::None);
    EXPECT_EQ(strength(QStringLiteral("Password1!"), weak), Strength::Weak);
    EXPECT_EQ(strength(QStringLiteral("abcdefg1!"), weak), Strength::High);
    EXPECT_EQ(strength(QStringLiteral("abcdefgh!"), weak), Strength::Weak);
    EXPECT_EQ(strength(QStringLiteral("Abcdefg1"), weak), Strength::Medium);
    EXPECT_EQ(strength(QStringLiteral("abcdefg1"), weak), Strength::Weak);
    EXPECT_TRUE(loadWeakPasswords(dir.filePath(QStringLiteral("missing.txt"))).isEmpty());
}

TEST(PasswordPolicy, QuestionWeight)
{
    const QString cjk60(60, QChar(0x4E2D));
    EXPECT_EQ(textWeight(cjk60), 120);
    EXPECT_EQ(textWeight(QStringLiteral("ab") + QChar(0xE9)), 4);
    EXPECT_EQ(textWeight(QString::fromUtf8("\xF0\x9F\x98\x80")), 2)
        << "one character outside the basic plane";

    Question ok[3] = {{0, {}, cjk60},
                      {kCustomQuestion, QStringLiteral("Street?"), QStringLiteral("Elm")},
                      {3, {}, QString(120, QLatin1Char('x'))}};
    EXPECT_TRUE(checkQuestions(ok).ok());

    Question heavy[3] = {
        {0, {}, QStringLiteral("a")}, {1, {}, cjk60 + QChar(0x4E2D)}, {2, {}, QStringLiteral("c")}};
    const QuestionVerdict tooHeavy = checkQuestions(heavy);
    EXPECT_EQ(tooHeavy.questionIndex, 2);
    EXPECT_TRUE(tooHeavy.onAnswer);
    EXPECT_EQ(tooHeavy.messageId, 32036);

    Question emptyCustom[3] = {{kCustomQuestion, {}, QStringLiteral("a")}, {}, {}};
    EXPECT_EQ(checkQuestions(emptyCustom).messageId, 32034);
    Question emptyAnswer[3] = {{0, {}, QStringLiteral("a")}, {1, {}, QStringLiteral("b")}, {2, {}, {}}};
    EXPECT_EQ(checkQuestions(emptyAnswer).questionIndex, 3);
    EXPECT_EQ(checkQuestions(emptyAnswer).messageId, 32035);
    EXPECT_EQ(securityQuestions().size(), kCustomQuestion + 1);
}
