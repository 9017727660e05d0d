/*
 * Installs an application-wide event filter that watches mouse moves, presses and double clicks on
 * the passive widgets of one window. Hovering near the border sets a resize cursor. A left press
 * there hands the window to the window system's resize, and a left press on a drag area hands it
 * to the system move. A double click on a drag area emits the maximise toggle. edgesAt works in
 * window coordinates, isPassive keeps controls out, and inDragArea walks the registered areas
 * through QPointer, so deleted ones are skipped.
 */
#include "app/ui/FramelessResizer.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// The resizer is parented to the window, so it is deleted with it. The filter sits on qApp because
// mouse events reach the child under the cursor, not the window itself.
FramelessResizer::FramelessResizer(QWidget* window, int border)
    : QObject(window), m_window(window), m_border(border)
{
    window->setMouseTracking(true);
    qApp->installEventFilter(this);
}

void FramelessResizer::addDragArea(QWidget* area)
{
    area->setMouseTracking(true);
    m_dragAreas << area;
}

// With border 5 and width 800, x from 0 to 4 is the left edge and 795 to 799 the right; near a
// corner both edge bits are set.
Qt::Edges FramelessResizer::edgesAt(const QPoint& windowPos) const
{
    Qt::Edges edges;
    if (!m_window || m_window->isMaximized())
        return edges;
    const QRect rect = m_window->rect();
    if (windowPos.x() < m_border)
        edges |= Qt::LeftEdge;
    if (windowPos.x() >= rect.width() - m_border)
        edges |= Qt::RightEdge;
    if (windowPos.y() < m_border)
        edges |= Qt::TopEdge;
    if (windowPos.y() >= rect.height() - m_border)
        edges |= Qt::BottomEdge;
    return edges;
}

// Controls keep their own clicks: only backgrounds and labels are part of the frame.
bool FramelessResizer::isPassive(const QWidget* widget) const
{
    // Widgets whose parent is a scroll area, such as its viewport, are excluded as well.
    return !qobject_cast<const QAbstractButton*>(widget) && !qobject_cast<const QLineEdit*>(widget) &&
           !qobject_cast<const QAbstractScrollArea*>(widget) &&
           !qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
}

bool FramelessResizer::inDragArea(const QWidget* widget) const
{
    for (const QPointer<QWidget>& area : m_dragAreas) {
        if (area && (area == widget || area->isAncestorOf(widget)))
            return true;
    }
    return false;
}

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    // Top-left and bottom-right corners take the falling diagonal cursor, the other two corners
    // the rising one.
    if (horizontal && vertical) {
        const bool falling = (edges & Qt::LeftEdge && edges & Qt::TopEdge) ||
                             (edges & Qt::RightEdge && edges & Qt::BottomEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    return vertical ? Qt::SizeVerCursor : Qt::ArrowCursor;
}

} // namespace

bool FramelessResizer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!m_window || !widget || widget->window() != m_window || !isPassive(widget))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint windowPos = widget->mapTo(m_window, mouse->pos());
    const Qt::Edges edges = edgesAt(windowPos);

    // Cursor updates happen only while hovering with no button held. The cursor is unset only when
    // one was set, and the move is never consumed.
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        if (edges)
            widget->setCursor(cursorFor(edges));
        else if (widget->testAttribute(Qt::WA_SetCursor))
            widget->unsetCursor();
        return false;
    }
    // Presses and double clicks other than left ones pass through to the widget.
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonDblClick) {
        if (!inDragArea(widget))
            return false;
        emit toggleMaximizeRequested();
        return true;
    }
    QWindow* handle = m_window->windowHandle();
    if (!handle)
        return false;
    // Returning true consumes the press, so the widget under the border does not also handle it.
    if (edges)
        return handle->startSystemResize(edges);
    if (inDragArea(widget))
        return handle->startSystemMove();
    return false;
}
