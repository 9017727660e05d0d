/*
 * Builds the Enhancement tuning page from PreviewTuningForm rows bound to fields of the records'
 * enhancement part. It keeps pointers only to the rows whose enabling depends on another value.
 * updateEnabled switches those rows by the backlight compensation mode, the white balance mode and
 * the anti-fog and deblur checks. The white balance schedule is edited through m_editSchedule on a
 * copy. The copy is reported, together with the schedule mode, only when the edit is accepted.
 */
#include "IpcPreviewEnhancement.h"

#include "PreviewTexts.h"
#include "WhiteBalanceScheduleDlg.h"
#include "base/Language.h"

#include <QPushButton>

using namespace PreviewTexts;

namespace {

// The enumerators are the backlight values 0 to 3, in the same order as the four compensation
// radios, and updateEnabled compares the stored value against them.
enum Compensation
{
    Off,
    Blc,
    Wdr,
    Hlc
};

} // namespace

IpcPreviewEnhancement::IpcPreviewEnhancement(QWidget* parent)
    : PreviewTuningForm(TuningPage::Enhancement, parent)
{
    setObjectName(QStringLiteral("IpcPreviewEnhancement"));
    // The schedule is overwritten with the dialog's result only when the dialog is accepted; a
    // cancelled dialog returns false and leaves it as it was.
    m_editSchedule = [this](Zv_Ipc_WhitebalanceSchedule& schedule) {
        WhiteBalanceScheduleDlg dialog(schedule, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        schedule = dialog.schedule();
        return true;
    };
    // Id 0 and an empty label give these radios no label text of their own.
    addRadios(0, "", [](PreviewRecords& r) -> int& { return r.enhancement.backlight; },
              {{Off, kCompensationId, kCompensation, 0},
               {Blc, kCompensationId, kCompensation, 1},
               {Wdr, kCompensationId, kCompensation, 2},
               {Hlc, kCompensationId, kCompensation, 3}});
    m_blcRegion =
        &addChoice(70036, "BLC Region:", [](PreviewRecords& r) -> int& { return r.enhancement.blcRegion; },
                   {{0, 70049, "Centre"}, {1, 70031, "Customize"}});
    m_wdrLevel = &addSlider(
        70040, "Wide Dynamic Level:", [](PreviewRecords& r) -> int& { return r.enhancement.wdrLevel; }, 0,
        100);
    m_wdrStart = &addTime(
        70038, "Star Time:", [](PreviewRecords& r) -> int& { return r.enhancement.wdrStartHour; },
        [](PreviewRecords& r) -> int& { return r.enhancement.wdrStartMinute; });
    m_wdrEnd = &addTime(
        70039, "End Time:", [](PreviewRecords& r) -> int& { return r.enhancement.wdrEndHour; },
        [](PreviewRecords& r) -> int& { return r.enhancement.wdrEndMinute; });
    m_hlcLevel = &addSlider(
        70042, "HLC Level:", [](PreviewRecords& r) -> int& { return r.enhancement.hlcLevel; }, 0, 100);
    addCheck(70032, "Smart IR:", [](PreviewRecords& r) -> int& { return r.enhancement.smartIr; });
    addChoice(70033,
              "White Balance:", [](PreviewRecords& r) -> int& { return r.enhancement.whiteBalanceMode; },
              {{0, 70043, "Auto White Balance"},
               {1, 70044, "Manual White Balance"},
               {2, 70045, "Incandescent Lamp"},
               {3, 70046, "Warm Light Lamp"},
               {4, 70047, "Natural Light"},
               {5, 70048, "Fluorescent Lamp"},
               {kScheduleMode, 63051, "Schedule Mode"}});
    // The two gain sliders are enabled only for white balance mode 1, the entry labelled Manual
    // White Balance.
    m_redGain = &addSlider(
        70060, "Red Gain Level:", [](PreviewRecords& r) -> int& { return r.enhancement.redGain; }, 0, 100);
    m_blueGain = &addSlider(
        70061, "Blue Gain Level:", [](PreviewRecords& r) -> int& { return r.enhancement.blueGain; }, 0, 100);
    m_edit = new QPushButton(this);
    m_edit->setObjectName(QStringLiteral("scheduleEdit"));
    connect(m_edit, &QPushButton::clicked, this, &IpcPreviewEnhancement::on_scheduleEdit_clicked);
    // The Edit button is this row's whole editor, and updateEnabled enables the row only in
    // schedule mode.
    m_schedule = &addCustom(63052, "Schedule Settings", -1, m_edit);
    addCheck(70034, "Digital Anti-fog Mode:", [](PreviewRecords& r) -> int& { return r.enhancement.defog; });
    m_fogIntensity = &addSlider(
        70062, "Anti-fog Intensity:", [](PreviewRecords& r) -> int& { return r.enhancement.defogIntensity; },
        0, 100);
    addCheck(70035, "Digital Image Stabilisation:", [](PreviewRecords& r) -> int& {
        return r.enhancement.stabilisation;
    });
    addCheck(63018, "Reduce Video Stuttering:", [](PreviewRecords& r) -> int& {
        return r.enhancement.reduceStuttering;
    });
    // The anti-flicker level is a 0 to 3 slider, unlike the 0 to 100 levels around it.
    addSlider(
        63040,
        "Anti-flicker Level:", [](PreviewRecords& r) -> int& { return r.enhancement.antiFlickerLevel; }, 0,
        3);
    addCheck(63041, "Reduce Motion Blur:", [](PreviewRecords& r) -> int& { return r.enhancement.deblur; });
    m_deblurLevel = &addSlider(
        63042, "Deblur Level:", [](PreviewRecords& r) -> int& { return r.enhancement.deblurLevel; }, 0, 100);
    addRadios(0, "", [](PreviewRecords& r) -> int& { return r.enhancement.digitalMode; },
              {{0, 70050, "General Mode"}, {1, 70051, "Enhanced Mode"}});
    retranslate();
}

void IpcPreviewEnhancement::retranslate()
{
    PreviewTuningForm::retranslate();
    m_edit->setText(langText(63064, QStringLiteral("Edit")));
}

void IpcPreviewEnhancement::on_scheduleEdit_clicked()
{
    // The editor works on a copy, so m_records stays unchanged until report applies an accepted
    // result.
    Zv_Ipc_WhitebalanceSchedule schedule = m_records.schedule;
    // An unset editor is treated like a cancelled one, and nothing is reported.
    if (!m_editSchedule || !m_editSchedule(schedule))
        return;
    report([schedule](PreviewRecords& records) {
        records.schedule = schedule;
        // Accepting a schedule also sets the white balance mode to kScheduleMode in the same
        // report, so both values change together.
        records.enhancement.whiteBalanceMode = kScheduleMode;
    });
}

void IpcPreviewEnhancement::updateEnabled()
{
    const Zv_Ipc_EnhancementConfig& e = m_records.enhancement;
    setRowEnabled(*m_blcRegion, e.backlight == Blc);
    // Level, start and end time share one condition: for example, backlight 2 (Wdr) enables these
    // three rows and leaves the BLC region and the HLC level disabled.
    for (Row* row : {m_wdrLevel, m_wdrStart, m_wdrEnd})
        setRowEnabled(*row, e.backlight == Wdr);
    setRowEnabled(*m_hlcLevel, e.backlight == Hlc);
    setRowEnabled(*m_redGain, e.whiteBalanceMode == 1);
    setRowEnabled(*m_blueGain, e.whiteBalanceMode == 1);
    setRowEnabled(*m_schedule, e.whiteBalanceMode == kScheduleMode);
    // Anti-fog intensity and deblur level follow their on/off checks, and any nonzero value
    // enables them.
    setRowEnabled(*m_fogIntensity, e.defog != 0);
    setRowEnabled(*m_deblurLevel, e.deblur != 0);
}
