#pragma once

#include "calculator/ui/DiskCalculationTab.h"

// "Record Time Given": how much disk the checked channels need for the given period.
class CalculateForDisk_TimeGiven final : public DiskCalculationTab
{
    Q_OBJECT

public:
    explicit CalculateForDisk_TimeGiven(QWidget* parent = nullptr);

    void retranslate() override;

signals:
    void calculateDiskSignal();

public slots:
    void calculateHardDiskByTime(int row_counts, QTableWidget* channel_list);
    void textChangedDay(const QString& text);
    void textChangedWeek(const QString& text);
    void textChangedMonth(const QString& text);
    void textChangedRecordTime();
    void calculateDisk();
    void clearTimeResult();

protected:
    void clearResults() override { clearTimeResult(); }
    QList<QLineEdit*> inputsNamedBy(int messageId) const override;

private:
    // Writes the linked period fields, or refuses a period beyond a year and clears all three.
    void showPeriod(qint64 days, qint64 weeks, qint64 months);

    QLineEdit* m_months = nullptr;
    QLineEdit* m_weeks = nullptr;
    QLineEdit* m_days = nullptr;
    QLineEdit* m_tbResult = nullptr;
    QLineEdit* m_gbResult = nullptr;
    QLabel* m_periodLabels[3] = {};
    QLabel* m_diskLabel = nullptr;
};
