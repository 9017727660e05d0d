/*
 * Builds the "disk space given" tab: a size typed in TB or GB, the hours field from the base tab,
 * and months, weeks and days as results. The TB and GB fields mirror each other at 1024 GB per TB,
 * and each reacts only to the user's own typing. Calculate only emits calculateTimeSignal.
 * calculateTimeByHardDisk, called back with the channel table, runs the formula on the GB value
 * and the hours, shows the period and emits calculateResult.
 */
#include "calculator/ui/CalculateForDisk_SpaceGiven.h"

#include "base/Language.h"
#include "calculator/ui/CalcWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

CalculateForDisk_SpaceGiven::CalculateForDisk_SpaceGiven(QWidget* parent) : DiskCalculationTab(parent)
{
    setObjectName(QStringLiteral("CalculateForDisk_SpaceGiven"));
    m_tb = CalcWidgets::digitsField(this, QStringLiteral("tbLineEdit"));
    m_gb = CalcWidgets::digitsField(this, QStringLiteral("gbLineEdit"));
    m_months = CalcWidgets::resultField(this, QStringLiteral("monthsResultLineEdit"));
    m_weeks = CalcWidgets::resultField(this, QStringLiteral("weeksResultLineEdit"));
    m_days = CalcWidgets::resultField(this, QStringLiteral("daysResultLineEdit"));
    m_diskLabel = new QLabel(this);
    for (QLabel*& label : m_resultLabels)
        label = new QLabel(this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_diskLabel, 0, 0);
    grid->addWidget(m_tb, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("TB"), this), 0, 2);
    grid->addWidget(m_gb, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("GB"), this), 0, 4);
    grid->addWidget(m_hoursBefore, 1, 0);
    grid->addWidget(m_hours, 1, 1);
    grid->addWidget(m_hoursAfter, 1, 2, 1, 3);
    // Calculate spans all three rows in column 8, and the stretch on column 7 pushes it to the
    // right edge.
    grid->addWidget(m_calculate, 0, 8, 3, 1);
    // Result labels and fields alternate across columns 0 to 5 of row 2.
    QLineEdit* results[] = {m_months, m_weeks, m_days};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(m_resultLabels[i], 2, 2 * i);
        grid->addWidget(results[i], 2, 2 * i + 1);
    }
    grid->setColumnStretch(7, 1);

    connect(m_tb, &QLineEdit::textChanged, this, &CalculateForDisk_SpaceGiven::textChangedTB);
    connect(m_gb, &QLineEdit::textChanged, this, &CalculateForDisk_SpaceGiven::textChangedGB);
    connect(m_hours, &QLineEdit::textChanged, this, &CalculateForDisk_SpaceGiven::textChangedRecordTime);
    connect(m_calculate, &QPushButton::clicked, this, &CalculateForDisk_SpaceGiven::calculateTime);
    retranslate();
}

void CalculateForDisk_SpaceGiven::retranslate()
{
    DiskCalculationTab::retranslate();
    m_diskLabel->setText(langText(100044, QStringLiteral("Disk Space")));
    m_resultLabels[0]->setText(langText(100046, QStringLiteral("Month(s)")));
    m_resultLabels[1]->setText(langText(100047, QStringLiteral("Week(s)")));
    m_resultLabels[2]->setText(langText(100048, QStringLiteral("Day(s)")));
}

bool CalculateForDisk_SpaceGiven::sizeAllowed(qint64 gb)
{
    if (gb <= DiskFormulas::maxDiskGb)
        return true;
    refuse(CalcMsg::DiskTooLarge);
    return false;
}

void CalculateForDisk_SpaceGiven::textChangedTB(const QString& text)
{
    // Only the field being typed in drives the other one. The setText on the mirror field below
    // fires its textChanged too, and this check stops that change from echoing back.
    if (!m_tb->hasFocus())
        return;
    if (text.isEmpty()) {
        m_gb->clear();
        return;
    }
    const qint64 tb = fieldValue(m_tb);
    // A TB count above the GB limit is clamped to the largest qint64 instead of being multiplied,
    // so tb * 1024 cannot overflow, and sizeAllowed then refuses it. Example: 2 TB gives 2048 GB.
    const qint64 gb = tb > DiskFormulas::maxDiskGb ? std::numeric_limits<qint64>::max() : tb * 1024;
    if (sizeAllowed(gb))
        m_gb->setText(QString::number(gb));
}

void CalculateForDisk_SpaceGiven::textChangedGB(const QString& text)
{
    if (!m_gb->hasFocus())
        return;
    if (text.isEmpty()) {
        m_tb->clear();
        return;
    }
    const qint64 gb = fieldValue(m_gb);
    if (sizeAllowed(gb))
        m_tb->setText(QString::number(gb / 1024));
}

void CalculateForDisk_SpaceGiven::textChangedRecordTime()
{
    hoursChanged();
}

void CalculateForDisk_SpaceGiven::calculateTime()
{
    emit calculateTimeSignal();
}

void CalculateForDisk_SpaceGiven::calculateTimeByHardDisk(int row_counts, QTableWidget* channel_list)
{
    // The GB field is the disk size the formula uses; TB only matters for the export.
    const qint64 gb = fieldValue(m_gb);
    const qint64 hours = fieldValue(m_hours);
    const DiskFormulas::RecordTime result =
        DiskFormulas::recordTimeForDiskSpace(channelRows(channel_list, row_counts), row_counts, gb, hours);
    if (!result.ok) {
        // A failure without a message returns silently and leaves the previous results shown.
        if (result.message.isSet())
            refuse(result.message);
        return;
    }
    m_months->setText(QString::number(result.months));
    m_weeks->setText(QString::number(result.weeks));
    m_days->setText(QString::number(result.days));
    // With TB empty the export gets gb / 1024, so 1536 GB reports 1 TB.
    const qint64 tb = m_tb->text().isEmpty() ? gb / 1024 : fieldValue(m_tb);
    emit calculateResult(tb, gb, hours, qint64(result.months), qint64(result.weeks), qint64(result.days));
}

void CalculateForDisk_SpaceGiven::clearSpaceResult()
{
    m_months->clear();
    m_weeks->clear();
    m_days->clear();
    emit resultCleared();
}

QList<QLineEdit*> CalculateForDisk_SpaceGiven::inputsNamedBy(int messageId) const
{
    // Ties each message to the fields it concerns: the size messages name both size fields, the
    // hours messages the hours field, and any other id none.
    switch (messageId) {
    case CalcMsg::DiskZero:
    case CalcMsg::DiskTooLarge:
        return {m_gb, m_tb};
    case CalcMsg::HoursZero:
    case CalcMsg::HoursTooMany:
        return {m_hours};
    default:
        return {};
    }
}
