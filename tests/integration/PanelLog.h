#pragma once

#include "ipc/ui/IpcMainPanel.h"
#include "widgets/ui/OperationLogView.h"

#include <QStringList>
#include <QTableWidget>

// The texts of the camera panel's operation log, oldest first.
inline QStringList logTexts(const IpcMainPanel& panel)
{
    QStringList texts;
    const QTableWidget* table = panel.operationLog()->table();
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, 2)->text());
    return texts;
}
