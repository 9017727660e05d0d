/*
 * Wraps MessageTipBox so each calculator dialog takes its title and body from CalcMessage
 * catalogue entries, and builds the shared OK/Cancel box.
 */
#include "calculator/ui/CalcDialogs.h"

#include "base/Language.h"
#include "widgets/ui/MessageTipBox.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace CalcDialogs {

void warn(QWidget* parent, const CalcMessage& message)
{
    MessageTipBox::error(parent, CalcMessage(CalcMsg::Warning).text(), message.text());
}

void inform(QWidget* parent, const CalcMessage& message)
{
    MessageTipBox::information(parent, CalcMessage(CalcMsg::Prompt).text(), message.text());
}

bool confirmDeletion(QWidget* parent)
{
    return MessageTipBox::question(parent, CalcMessage(CalcMsg::Prompt).text(),
                                   CalcMessage(CalcMsg::ConfirmDeletion).text());
}

QDialogButtonBox* okCancelButtons(QWidget* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Only Cancel gets a catalogue text; OK keeps the text that QDialogButtonBox gives it.
    buttons->button(QDialogButtonBox::Cancel)->setText(langText(76001, QStringLiteral("Cancel")));
    // Setting an empty icon on each button removes the standard icons the style would draw.
    for (QAbstractButton* button : buttons->buttons())
        button->setIcon(QIcon());
    return buttons;
}

} // namespace CalcDialogs
