#pragma once

#include <QHeaderView>

// Horizontal table header whose first section carries the select-all check box. Pressing that
// section toggles the box and emits toggled(); presses elsewhere are ordinary header clicks.
class CheckedHeader final : public QHeaderView
{
    Q_OBJECT

public:
    explicit CheckedHeader(QWidget* parent = nullptr);

    bool isChecked() const { return m_checked; }
    // Follows the rows (all checked or not) without emitting toggled().
    void setChecked(bool checked);

signals:
    void toggled(bool checked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_checked = false;
};
