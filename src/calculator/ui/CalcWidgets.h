#pragma once

#include <QString>

class QComboBox;
class QLineEdit;
class QWidget;

// Input and output widgets that the calculator pages share.
namespace CalcWidgets {

// The "16kbps" .. "16384kbps" ladder followed by the "Please Select Main-Bitrate" prompt, which is
// selected.
QComboBox* primaryRateCombo(QWidget* parent);
// The "0kbps" .. "2048kbps" ladder followed by the "Please Select Sub-Bitrate" prompt, which is selected.
QComboBox* secondaryRateCombo(QWidget* parent);
// Either may be null.
void retranslateRatePrompts(QComboBox* primary, QComboBox* secondary);

// A read-only field that shows a result.
QLineEdit* resultField(QWidget* parent, const QString& objectName);
// A field that accepts digits only.
QLineEdit* digitsField(QWidget* parent, const QString& objectName);

} // namespace CalcWidgets
