/*
 * Builds the Display tuning page from PreviewTuningForm's row helpers, each row bound through an
 * accessor lambda to a field of the shared PreviewRecords. Power-line frequency and scene are two
 * combo boxes whose values go into the records' scene entries under the two fixed keys. Every user
 * change goes through report with a lambda that edits the records. showOthers and updateEnabled
 * are the hooks that put the records back into the combos and switch rows on or off. The scene
 * list starts empty, so a stored scene can only be selected after setCameraInfo has filled it.
 */
#include "IpcPreviewDisplay.h"

#include "PreviewTexts.h"
#include "base/Language.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

using namespace PreviewTexts;

namespace {

const char* const kPowerLineKey = "powerLineFrequency";
const char* const kSceneKey = "currentScene";

} // namespace

IpcPreviewDisplay::IpcPreviewDisplay(QWidget* parent) : PreviewTuningForm(TuningPage::Display, parent)
{
    setObjectName(QStringLiteral("IpcPreviewDisplay"));
    m_powerLine = new QComboBox(this);
    m_powerLine->setObjectName(QStringLiteral("powerLineFrequency"));
    // The item data, not the index, is what gets stored: choosing "60 Hz" puts 60 under the
    // power-line key, and showOthers finds the item again by that data.
    m_powerLine->addItem(QStringLiteral("50 Hz"), 50);
    m_powerLine->addItem(QStringLiteral("60 Hz"), 60);
    addCustom(kDisplayLabelsId, kDisplayLabels, PowerLineText, m_powerLine);
    connect(m_powerLine, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { changeScene(kPowerLineKey, m_powerLine->itemData(index).toInt()); });

    m_irCut = &addChoice(kDisplayLabelsId, kDisplayLabels,
                         [](PreviewRecords& r) -> int& { return r.display.dayNight; },
                         {{0, kIrCutModesId, kIrCutModes, 0},
                          {1, kIrCutModesId, kIrCutModes, 1},
                          {2, kIrCutModesId, kIrCutModes, 2},
                          {3, kIrCutModesId, kIrCutModes, 3}});
    m_irCut->part = IrCutText;
    m_dayTime = &addTime(
        kDisplayLabelsId, kDisplayLabels, [](PreviewRecords& r) -> int& { return r.display.iricrDayHour; },
        [](PreviewRecords& r) -> int& { return r.display.iricrDayMinute; });
    m_dayTime->part = DayTimeText;
    m_nightTime = &addTime(
        kDisplayLabelsId, kDisplayLabels, [](PreviewRecords& r) -> int& { return r.display.iricrNightHour; },
        [](PreviewRecords& r) -> int& { return r.display.iricrNightMinute; });
    m_nightTime->part = NightTimeText;
    // Both sensitivity sliders span 1 to 7; their reset buttons bring them back to
    // kDefaultSensitivity, which is 3.
    m_dayToNight = &addSlider(
        kDisplayLabelsId, kDisplayLabels, [](PreviewRecords& r) -> int& { return r.display.d2nSensitivity; },
        1, 7);
    m_dayToNight->part = DayToNightText;
    m_nightToDay = &addSlider(
        kDisplayLabelsId, kDisplayLabels, [](PreviewRecords& r) -> int& { return r.display.n2dSensitivity; },
        1, 7);
    m_nightToDay->part = NightToDayText;
    m_dayNightReset = new QPushButton(this);
    m_dayNightReset->setObjectName(QStringLiteral("dayNightReset"));
    // The reset button goes into the slider row's own editor layout, so it sits beside the slider
    // it resets.
    m_dayToNight->editor->layout()->addWidget(m_dayNightReset);
    connect(m_dayNightReset, &QPushButton::clicked, this, &IpcPreviewDisplay::on_dayNightReset_clicked);
    m_nightDayReset = new QPushButton(this);
    m_nightDayReset->setObjectName(QStringLiteral("nightDayReset"));
    m_nightToDay->editor->layout()->addWidget(m_nightDayReset);
    connect(m_nightDayReset, &QPushButton::clicked, this, &IpcPreviewDisplay::on_nightDayReset_clicked);

    Row& rotation = addChoice(kDisplayLabelsId, kDisplayLabels,
                              [](PreviewRecords& r) -> int& { return r.display.rotation; },
                              {{0, 0, "0°"}, {90, 0, "90°"}, {180, 0, "180°"}, {270, 0, "270°"}});
    rotation.part = RotationText;

    m_scene = new QComboBox(this);
    m_scene->setObjectName(QStringLiteral("sceneList"));
    addCustom(kDisplayLabelsId, kDisplayLabels, SceneText, m_scene);
    // Unlike the power line, the scene is stored as the list index itself, so it only has a
    // meaning against the list that setCameraInfo last filled.
    connect(m_scene, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { changeScene(kSceneKey, index); });
    retranslate();
}

void IpcPreviewDisplay::retranslate()
{
    PreviewTuningForm::retranslate();
    m_dayNightReset->setText(textPart(kPanelId, kPanel, ResetText));
    m_nightDayReset->setText(textPart(kPanelId, kPanel, ResetText));
}

void IpcPreviewDisplay::setCameraInfo(const PreviewCameraInfo& info)
{
    // Clearing and refilling drops the selection, so showOthers then reselects the stored scene.
    // updateEnabled runs again because the scene box is enabled only while the list is not empty.
    m_scene->clear();
    m_scene->addItems(info.scenes);
    showOthers();
    updateEnabled();
}

void IpcPreviewDisplay::changeScene(const char* key, int value)
{
    const QString name = QLatin1String(key);
    report([name, value](PreviewRecords& records) { records.scene.insert(name, value); });
}

void IpcPreviewDisplay::showOthers()
{
    // Both boxes have their signals blocked while they are set from the records, so showing a
    // stored value is not taken as a user change.
    const QSignalBlocker blockPower(m_powerLine);
    const QSignalBlocker blockScene(m_scene);
    // A power-line value that matches neither item (0 when the key is absent) makes findData
    // return -1, which leaves the box without a selection.
    m_powerLine->setCurrentIndex(
        m_powerLine->findData(m_records.scene.value(QLatin1String(kPowerLineKey)).toInt()));
    // An absent scene reads as -1, and an index beyond the list is also shown as no selection: a
    // stored 4 with three scenes gives -1.
    const int scene = m_records.scene.value(QLatin1String(kSceneKey)).toInt(-1);
    m_scene->setCurrentIndex(scene < m_scene->count() ? scene : -1);
}

void IpcPreviewDisplay::updateEnabled()
{
    // Values the camera's web interface did not give cannot be changed: they would not be written.
    m_powerLine->setEnabled(m_records.hasScene);
    m_scene->setEnabled(m_records.hasScene && m_scene->count() > 0);
    // Only IR-cut mode 3 enables the day and night times, and only mode 0 enables the two
    // sensitivities; modes 1 and 2 leave all four rows disabled.
    const bool scheduled = m_records.display.dayNight == 3;
    setRowEnabled(*m_dayTime, scheduled);
    setRowEnabled(*m_nightTime, scheduled);
    const bool automatic = m_records.display.dayNight == 0;
    setRowEnabled(*m_dayToNight, automatic);
    setRowEnabled(*m_nightToDay, automatic);
}

// member is a plain function pointer, so the callers' capture-less lambdas convert to it and it
// can be copied into the report lambda.
void IpcPreviewDisplay::resetSensitivity(Row& row, int& (*member)(PreviewRecords&))
{
    // The record is written through report and the slider is set by show to the same value, so
    // after a reset both the record and the row read 3.
    report([member](PreviewRecords& records) { member(records) = kDefaultSensitivity; });
    row.show(kDefaultSensitivity);
}

void IpcPreviewDisplay::on_dayNightReset_clicked()
{
    resetSensitivity(*m_dayToNight, [](PreviewRecords& r) -> int& { return r.display.d2nSensitivity; });
}

void IpcPreviewDisplay::on_nightDayReset_clicked()
{
    resetSensitivity(*m_nightToDay, [](PreviewRecords& r) -> int& { return r.display.n2dSensitivity; });
}
