/*
 * Draws a select-all check box over the header's first section and toggles it when that section is
 * pressed; setChecked lets the table mirror its rows' state without a signal.
 */
#include "widgets/ui/CheckedHeader.h"

#include <QMouseEvent>
#include <QPainter>

CheckedHeader::CheckedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("CheckedHeader"));
    setSectionsClickable(true);
    QFont headerFont = font();
    headerFont.setPointSize(9);
    setFont(headerFont);
}

void CheckedHeader::setChecked(bool checked)
{
    // Returning early skips a needless repaint; neither path emits toggled(), so mirroring the
    // rows never loops back into the table.
    if (m_checked == checked)
        return;
    m_checked = checked;
    viewport()->update();
}

void CheckedHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // Only section 0 gets the box; the fill covers whatever the base class painted there, header
    // text included.
    if (logicalIndex != 0)
        return;

    painter->fillRect(rect, QColor(0x4C, 0x4C, 0x4C));
    QStyleOptionButton box;
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, this);
    // The indicator's size comes from the style; the box sits 2 px in from the left edge and 2 px
    // above the vertical centre.
    box.rect = QRect(rect.x() + 2, rect.center().y() - indicator.height() / 2 - 2, indicator.width(),
                     indicator.height());
    box.state = QStyle::State_Enabled | (m_checked ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

void CheckedHeader::mousePressEvent(QMouseEvent* event)
{
    if (isEnabled() && logicalIndexAt(event->pos()) == 0) {
        m_checked = !m_checked;
        updateSection(0);
        emit toggled(m_checked);
        // Returning here skips the base handler, so section 0 never emits sectionClicked and never
        // starts a sort.
        return;
    }
    QHeaderView::mousePressEvent(event);
}
