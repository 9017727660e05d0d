#pragma once

#include <QStyledItemDelegate>

// Paints table cells without the dotted focus rectangle, which only adds noise to a checked-row table.
class NoFocusDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
