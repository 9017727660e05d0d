#pragma once

#include <QStandardItemModel>

// The model behind every device table: a standard item model whose cells are all centred.
class CenterItemModel final : public QStandardItemModel
{
    Q_OBJECT

public:
    using QStandardItemModel::QStandardItemModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
