#pragma once

#include "calculator/CalcMessages.h"

class QDialogButtonBox;
class QWidget;

// The message boxes of the calculator pages, all with catalogue texts.
namespace CalcDialogs {

// A refusal or problem, in a box titled "Warning".
void warn(QWidget* parent, const CalcMessage& message);
// A confirmation of success, in a box titled "Prompt".
void inform(QWidget* parent, const CalcMessage& message);
// The deletion question; true when the user confirmed.
bool confirmDeletion(QWidget* parent);

// OK and Cancel of the calculator's dialogs, with the catalogue's "Cancel" and no style icons.
QDialogButtonBox* okCancelButtons(QWidget* dialog);

} // namespace CalcDialogs
