#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Moves and resizes a frameless window: a press within the border (on the window's own background,
// not on a control) resizes it through the window system, a press on a drag area moves it, and a
// double click on a drag area asks for maximise or restore.
class FramelessResizer final : public QObject
{
    Q_OBJECT

public:
    FramelessResizer(QWidget* window, int border);

    // Presses on this widget's background (and on its labels) move the window.
    void addDragArea(QWidget* area);
    int border() const { return m_border; }
    // Which edges a point (window coordinates) is near; none while the window is maximised.
    Qt::Edges edgesAt(const QPoint& windowPos) const;

signals:
    void toggleMaximizeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isPassive(const QWidget* widget) const;
    bool inDragArea(const QWidget* widget) const;

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_dragAreas;
    int m_border;
};
