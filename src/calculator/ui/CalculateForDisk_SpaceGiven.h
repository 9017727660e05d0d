#pragma once

#include "calculator/ui/DiskCalculationTab.h"

// "Disk Space Given": how long a disk of the given size records the checked channels.
class CalculateForDisk_SpaceGiven final : public DiskCalculationTab
{
    Q_OBJECT

public:
    explicit CalculateForDisk_SpaceGiven(QWidget* parent = nullptr);

    void retranslate() override;

signals:
    void calculateTimeSignal();

public slots:
    void calculateTimeByHardDisk(int row_counts, QTableWidget* channel_list);
    void textChangedGB(const QString& text);
    void textChangedTB(const QString& text);
    void textChangedRecordTime();
    void calculateTime();
    void clearSpaceResult();

protected:
    void clearResults() override { clearSpaceResult(); }
    QList<QLineEdit*> inputsNamedBy(int messageId) const override;

private:
    // A size that needs more than the limit is refused and both size fields are cleared.
    bool sizeAllowed(qint64 gb);

    QLineEdit* m_tb = nullptr;
    QLineEdit* m_gb = nullptr;
    QLineEdit* m_months = nullptr;
    QLineEdit* m_weeks = nullptr;
    QLineEdit* m_days = nullptr;
    QLabel* m_diskLabel = nullptr;
    QLabel* m_resultLabels[3] = {};
};
