#pragma once

#include "calculator/CalcMessages.h"
#include "calculator/DiskFormulas.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// What the two result tabs of the disk calculator share: the hours-per-day field with its limit, the
// "Calculate All" button, the result signal, and how a refused calculation is shown.
class DiskCalculationTab : public QWidget
{
    Q_OBJECT

public:
    QLineEdit* hoursField() const { return m_hours; }
    virtual void retranslate();

signals:
    // TB, GB, hours per day, months, weeks, days of a calculation that succeeded.
    void calculateResult(qint64 nDiskTB, qint64 nDiskGB, qint64 nRecordHoursEachDay, qint64 nMonths,
                         qint64 nWeeks, qint64 nDays);
    // The result fields were blanked: the stored result no longer holds.
    void resultCleared();

protected:
    explicit DiskCalculationTab(QWidget* parent);

    // Blanks the result fields (and says so through resultCleared).
    virtual void clearResults() = 0;
    // The hours field's own rule: 25 or more is refused; acts only while the field has focus.
    void hoursChanged();
    // Shows a refusal in a warning box, blanks the results, and clears and focuses the named input.
    void refuse(const CalcMessage& message);
    // The fields that a message names, and the one to focus; the tab knows its own inputs.
    virtual QList<QLineEdit*> inputsNamedBy(int messageId) const = 0;

    // Digits of a field (empty reads 0; too many digits read as the largest value).
    static qint64 fieldValue(const QLineEdit* field);
    static QList<DiskFormulas::ChannelRow> channelRows(QTableWidget* table, int rowCount);

    QLineEdit* m_hours = nullptr;
    QPushButton* m_calculate = nullptr;
    QLabel* m_hoursBefore = nullptr;
    QLabel* m_hoursAfter = nullptr;
};
