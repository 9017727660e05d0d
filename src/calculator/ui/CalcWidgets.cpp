/*
 * Creates the widgets the calculator pages share. These are bitrate combo boxes whose last entry
 * is a translatable prompt, read-only result fields marked by a property, and digits-only input
 * fields, all limited to one maximum width.
 */
#include "calculator/ui/CalcWidgets.h"

#include "base/Language.h"
#include "calculator/BitrateTables.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace CalcWidgets {

namespace {
// Wide enough for the largest numbers the fields take, narrow enough to keep labels beside them.
constexpr int fieldWidth = 160;

QComboBox* rateCombo(QWidget* parent, const QStringList& ladder)
{
    // The rates come first and an empty entry is added after them for the prompt. Selecting index
    // ladder.size() shows the prompt until a rate is picked. For example, a ladder of 11 rates
    // uses indices 0..10 for the rates and 11 for the prompt.
    auto* combo = new QComboBox(parent);
    combo->addItems(ladder);
    combo->addItem(QString());
    combo->setCurrentIndex(ladder.size());
    combo->setMaxVisibleItems(12);
    return combo;
}
} // namespace

QComboBox* primaryRateCombo(QWidget* parent)
{
    auto* combo = rateCombo(parent, BitrateTables::primaryRateTexts());
    // The prompt text is set after creation by the same function that later retranslates it. This
    // only works if BitrateTables::primaryPromptIndex is the entry added after the ladder.
    retranslateRatePrompts(combo, nullptr);
    return combo;
}

QComboBox* secondaryRateCombo(QWidget* parent)
{
    auto* combo = rateCombo(parent, BitrateTables::secondaryRateTexts());
    retranslateRatePrompts(nullptr, combo);
    return combo;
}

void retranslateRatePrompts(QComboBox* primary, QComboBox* secondary)
{
    // A null combo is skipped, so each creator can set just its own prompt.
    if (primary)
        primary->setItemText(BitrateTables::primaryPromptIndex,
                             langText(100001, QStringLiteral("Please Select Main-Bitrate")));
    if (secondary)
        secondary->setItemText(BitrateTables::secondaryPromptIndex,
                               langText(100002, QStringLiteral("Please Select Sub-Bitrate")));
}

QLineEdit* resultField(QWidget* parent, const QString& objectName)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setReadOnly(true);
    field->setMaximumWidth(fieldWidth);
    // The dynamic property calcResult lets a style sheet select result fields apart from input
    // fields.
    field->setProperty("calcResult", true);
    return field;
}

QLineEdit* digitsField(QWidget* parent, const QString& objectName)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setMaximumWidth(fieldWidth);
    // The validator matches the pattern against the whole text, so only one or more digits pass.
    // An empty text counts as intermediate, which lets the user clear the field. Signs, spaces and
    // decimal points are refused.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), field));
    return field;
}

} // namespace CalcWidgets
