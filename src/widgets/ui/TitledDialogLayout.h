#pragma once

class QDialog;
class QLabel;
class QLayout;
class QWidget;

// The layout of the program's small frameless dialogs: the dark title strip across the top, the
// body, and one button at the bottom right.
void setTitledDialogLayout(QDialog* dialog, QLabel* title, QLayout* body, QWidget* button);
