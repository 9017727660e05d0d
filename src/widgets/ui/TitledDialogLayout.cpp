/*
 * Installs a zero-margin vertical layout on the dialog: the title on top, then the body, then the
 * button pushed right by a stretch in a padded row.
 */
#include "widgets/ui/TitledDialogLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

void setTitledDialogLayout(QDialog* dialog, QLabel* title, QLayout* body, QWidget* button)
{
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 4, 16, 12);
    buttons->addStretch();
    buttons->addWidget(button);
    auto* box = new QVBoxLayout(dialog);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(title);
    box->addLayout(body);
    box->addLayout(buttons);
}
