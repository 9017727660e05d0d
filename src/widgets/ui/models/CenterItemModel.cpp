/*
 * Centres every valid cell by answering the alignment role itself; all other roles go to the
 * standard model.
 */
#include "widgets/ui/models/CenterItemModel.h"

QVariant CenterItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    return QStandardItemModel::data(index, role);
}
