/*
 * Drives the calculator's disk, camera-capacity, recorder-count and main pages through their
 * public slots and named child widgets, then checks the texts and numbers they show. A polling
 * ModalAnswerer catches the modal message boxes these pages open, records their text and answers
 * them, so a call that blocks in a box still returns inside the test. Other dialogs go to a
 * per-test callback that fills them in. typeInto imitates typing, because the linked fields react
 * only to an edit in a focused field on a visible tab. The last test points the language loader at
 * a temporary folder and restores it at the end.
 */
#include "base/Language.h"
#include "calculator/BitrateTables.h"
#include "calculator/RecorderCatalogue.h"
#include "calculator/ui/CalMainPanel.h"
#include "calculator/ui/CalculateForDiskPanel.h"
#include "calculator/ui/CalculateForDisk_ChannelInfoDlg.h"
#include "calculator/ui/CalculateForDisk_CopyChannelDlg.h"
#include "calculator/ui/CalculateForDisk_EditChannel.h"
#include "calculator/ui/CalculateForDisk_SpaceGiven.h"
#include "calculator/ui/CalculateForDisk_TimeGiven.h"
#include "calculator/ui/CalculateForIpcPanel.h"
#include "calculator/ui/CalculateForNvrPanel.h"
#include "calculator/ui/RecorderAssignmentView.h"
#include "support/TestSupport.h"
#include "widgets/ui/MessageTipBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure output for texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Answers the modal boxes and dialogs that a page opens while a test drives it: message boxes are
// recorded and confirmed (or declined), other dialogs go to onDialog.
class ModalAnswerer final : public QObject
{
public:
    // The 5 ms timer keeps firing inside the nested event loop of a modal exec, so boxes get
    // answered while the page's own call is still blocked. confirm decides the answer for every
    // message box. With an empty onDialog, any other dialog is left open.
    explicit ModalAnswerer(bool confirm = true, std::function<void(QWidget*)> onDialog = {})
        : m_confirm(confirm), m_onDialog(std::move(onDialog))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::answer);
        m_timer.start(5);
    }

    // Texts of the answered message boxes in the order they appeared; tests compare the whole list
    // or single entries by index.
    QStringList texts;

private:
    // Message boxes are answered as soon as they are seen. A dialog handed to onDialog stays the
    // active modal until its handler closes it, so m_last stops it from being handed over a second
    // time.
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        if (auto* box = qobject_cast<MessageTipBox*>(modal)) {
            texts << box->text();
            // The deletion question in DeletionAndModificationMessages is confirmed this way,
            // which is why the checked row is really removed there.
            m_confirm ? box->accept() : box->reject();
        } else if (m_onDialog) {
            // Outside the timer's own call, so that boxes the handler opens get answered as well.
            m_last = modal;
            QMetaObject::invokeMethod(
                this, [this, modal] { m_onDialog(modal); }, Qt::QueuedConnection);
        }
    }

    bool m_confirm;
    std::function<void(QWidget*)> m_onDialog;
    // Last dialog passed to onDialog; it is only compared by address here.
    QWidget* m_last = nullptr;
    QTimer m_timer;
};

// Primary stream is H.264 1080P at 25 fps with the given kbps, and secondary is 640*480 at 512
// kbps; streamType picks which of the two a channel records. These texts must match what the page
// shows and exports, e.g. the export row checks "1080P(1920*1080)", "25" and "4096".
DiskChannelSettings channelOf(int kbps, int streamType = DiskChannelSettings::Primary)
{
    DiskChannelSettings settings;
    settings.streamType = streamType;
    settings.primary = {BitrateTables::codecH264, QStringLiteral("1080P(1920*1080)"), 25, kbps};
    settings.secondary = {BitrateTables::codecH264, QStringLiteral("640*480"), 25, 512};
    return settings;
}

// Looks up a descendant by object name. When it is absent, this records a non-fatal failure naming
// it and returns null.
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types text into a field the way a user does: its tab is shown and it has the focus while its text
// changes.
void typeInto(QLineEdit* field, const QString& text)
{
    // Climbs from the field to the top and makes each enclosing page current in its
    // QStackedWidget. QTabWidget keeps its tabs in one, and a field on a hidden tab cannot take
    // focus.
    for (QWidget* page = field; page->parentWidget(); page = page->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
            stack->setCurrentWidget(page);
    }
    // Focus only counts in the active window; the assertion proves that the page's focus-dependent
    // handlers will see the text change.
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    field->setText(text);
}

// Shown and activated before any step, because typeInto needs a visible, active window to move
// focus into a field.
struct ShownDiskPanel
{
    CalculateForDiskPanel panel;
    ShownDiskPanel()
    {
        panel.show();
        QApplication::setActiveWindow(&panel);
    }
};

} // namespace

// The TB and GB fields fill each other only while the edited one has focus. Typing 2 TB gives 2048
// GB, typing 3000 GB leaves 2 in the TB field, and emptying one empties the other. A size over the
// capacity limit is refused with a box, and both fields are emptied.
TEST(DiskCalculatorPage, LinkedSizeFieldsActOnlyWhileFocused)
{
    ShownDiskPanel shown;
    auto* tab = shown.panel.spaceGivenTab();
    auto* tb = child<QLineEdit>(tab, "tbLineEdit");
    auto* gb = child<QLineEdit>(tab, "gbLineEdit");

    typeInto(tb, QStringLiteral("2"));
    EXPECT_EQ(gb->text(), QStringLiteral("2048"));
    typeInto(gb, QStringLiteral("3000"));
    EXPECT_EQ(tb->text(), QStringLiteral("2"));
    typeInto(gb, QString());
    EXPECT_TRUE(tb->text().isEmpty());

    // A programmatic change of an unfocused field does not echo.
    gb->setFocus();
    tb->setText(QStringLiteral("5"));
    EXPECT_TRUE(gb->text().isEmpty());

    // Created only here, because the over-limit box is modal and must be answered from inside
    // typeInto's setText.
    ModalAnswerer answerer;
    typeInto(gb, QStringLiteral("67000001"));
    ASSERT_EQ(answerer.texts, QStringList{QStringLiteral("Hard disk maximum capacity 67000000 GB!")});
    EXPECT_TRUE(gb->text().isEmpty());
    EXPECT_TRUE(tb->text().isEmpty());
}

// Each case types into one period field and checks all three, e.g. 12 months fill 48 weeks and 360
// days, and 100 days fill 14 weeks and 3 months.
TEST(DiskCalculatorPage, LinkedPeriodFieldsAndLimits)
{
    ShownDiskPanel shown;
    auto* tab = shown.panel.timeGivenTab();
    auto* months = child<QLineEdit>(tab, "monthsLineEdit");
    auto* weeks = child<QLineEdit>(tab, "weeksLineEdit");
    auto* days = child<QLineEdit>(tab, "daysLineEdit");

    struct Case
    {
        QLineEdit* typed;
        const char* text;
        const char *months, *weeks, *days;
    };
    const Case cases[] = {
        {months, "12", "12", "48", "360"},
        {weeks, "10", "3", "10", "70"},
        {days, "100", "3", "14", "100"},
    };
    for (const Case& c : cases) {
        typeInto(c.typed, QString::fromLatin1(c.text));
        EXPECT_EQ(months->text(), QString::fromLatin1(c.months)) << c.text;
        EXPECT_EQ(weeks->text(), QString::fromLatin1(c.weeks)) << c.text;
        EXPECT_EQ(days->text(), QString::fromLatin1(c.days)) << c.text;
    }
    // Emptying any one period field empties the other two.
    typeInto(days, QString());
    EXPECT_TRUE(months->text().isEmpty() && weeks->text().isEmpty());

    // More than 365 days is refused whether it is typed as days or as 13 months. Each refusal
    // shows the same text, and all three fields end up empty.
    ModalAnswerer answerer;
    typeInto(days, QStringLiteral("366"));
    typeInto(months, QStringLiteral("13"));
    const QString tooLong = QStringLiteral("Recording time should less than 365 days!");
    EXPECT_EQ(answerer.texts, (QStringList{tooLong, tooLong}));
    EXPECT_TRUE(months->text().isEmpty() && weeks->text().isEmpty() && days->text().isEmpty());

    // More than 24 hours a day is refused. The field is emptied and keeps the focus so the user
    // can type again.
    QLineEdit* hours = tab->hoursField();
    typeInto(hours, QStringLiteral("25"));
    EXPECT_EQ(answerer.texts.last(), QStringLiteral("Record Time can't be more than 24 hours every day"));
    EXPECT_TRUE(hours->text().isEmpty());
    EXPECT_EQ(hours->window()->focusWidget(), hours);
}

// calculateAllSpace reads the time-given tab and writes its GB and TB results; calculateAllTime
// reads the space-given tab and writes days, weeks and months. The expected numbers are the page's
// results for one 4096 kbps primary channel.
TEST(DiskCalculatorPage, CalculatesBothDirectionsAndRefusesWithMessages)
{
    ShownDiskPanel shown;
    CalculateForDiskPanel& panel = shown.panel;
    auto* space = panel.spaceGivenTab();
    auto* time = panel.timeGivenTab();
    ModalAnswerer answerer;

    // An empty table is refused first; the single unchecked row below gives the second refusal.
    panel.calculateAllSpace();
    EXPECT_EQ(answerer.texts.value(0), QStringLiteral("Please Add One Channel At least!"));

    ASSERT_TRUE(panel.appendChannels(channelOf(4096), 1));
    panel.table()->item(0, 0)->setCheckState(Qt::Unchecked);
    panel.calculateAllSpace();
    EXPECT_EQ(answerer.texts.value(1), QStringLiteral("Please select at least one channel to calculate!"));
    panel.table()->item(0, 0)->setCheckState(Qt::Checked);

    typeInto(child<QLineEdit>(time, "daysLineEdit"), QStringLiteral("30"));
    panel.calculateAllSpace();
    EXPECT_EQ(child<QLineEdit>(time, "gbResultLineEdit")->text(), QStringLiteral("1234"));
    EXPECT_EQ(child<QLineEdit>(time, "tbResultLineEdit")->text(), QStringLiteral("2"));
    // results() keeps what the last calculation on a tab produced; here 30 days also count as 1
    // month.
    const DiskExport::Results stored = panel.results(CalculateForDiskPanel::TimeGivenTab);
    EXPECT_EQ(stored.gb, 1234);
    EXPECT_EQ(stored.days, 30);
    EXPECT_EQ(stored.months, 1);

    typeInto(child<QLineEdit>(space, "tbLineEdit"), QStringLiteral("2"));
    panel.calculateAllTime();
    EXPECT_EQ(child<QLineEdit>(space, "daysResultLineEdit")->text(), QStringLiteral("50"));
    EXPECT_EQ(child<QLineEdit>(space, "weeksResultLineEdit")->text(), QStringLiteral("7"));
    EXPECT_EQ(child<QLineEdit>(space, "monthsResultLineEdit")->text(), QStringLiteral("1"));

    // A refusal blanks the results and clears and focuses the input it names.
    auto* gb = child<QLineEdit>(space, "gbLineEdit");
    typeInto(gb, QString());
    panel.calculateAllTime();
    EXPECT_EQ(answerer.texts.last(), QStringLiteral("Hard disk size should be larger than 0 GB"));
    EXPECT_TRUE(child<QLineEdit>(space, "daysResultLineEdit")->text().isEmpty());
    EXPECT_EQ(panel.focusWidget(), gb);
    // After a refusal the stored space-given result is incomplete, so nothing stale is left behind
    // for an export.
    EXPECT_FALSE(panel.results(CalculateForDiskPanel::SpaceGivenTab).complete());

    typeInto(child<QLineEdit>(time, "daysLineEdit"), QStringLiteral("30"));
    // Zero hours a day is refused by calculateAllSpace, which then empties the GB result and moves
    // focus to the hours field.
    typeInto(time->hoursField(), QStringLiteral("0"));
    panel.calculateAllSpace();
    EXPECT_EQ(answerer.texts.last(), QStringLiteral("Record Time should be more than 0 hours every day"));
    EXPECT_EQ(panel.focusWidget(), time->hoursField());
    EXPECT_TRUE(child<QLineEdit>(time, "gbResultLineEdit")->text().isEmpty());
}

// The table holds at most 1024 rows. After 10 rows from the dialog and 1010 appended ones, only
// 1024 - 1020 = 4 fit. A request for 5 is refused with that count and emits nothing, 4 emits
// insertTableRowData, and appendChannels then turns down 5 more.
TEST(DiskCalculatorPage, AddDialogCountsRowsAndRespectsTheLimit)
{
    ShownDiskPanel shown;
    CalculateForDiskPanel& panel = shown.panel;
    // Through the page's own dialog: 5 channels "Primary+Secondary" become 10 rows numbered 1..5.
    ModalAnswerer answerer(true, [](QWidget* dialog) {
        auto* add = qobject_cast<CalculateForDisk_ChannelInfoDlg*>(dialog);
        ASSERT_NE(add, nullptr);
        add->setChannelCount(5);
        child<QComboBox>(add, "streamTypeComboBox")
            ->setCurrentIndex(DiskChannelSettings::PrimaryAndSecondary);
        // With PrimaryAndSecondary, each channel becomes one row per stream, so 5 channels give 10
        // rows.
        add->addChannelData();
    });
    panel.showAddChannel();
    ASSERT_EQ(panel.table()->rowCount(), 10);
    // Column 1 holds the channel number, which both rows of a channel share: row / 2 + 1 gives 1,
    // 1, 2, 2 … 5, 5.
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(panel.table()->item(row, 1)->text(), QString::number(row / 2 + 1));
    EXPECT_EQ(child<QLabel>(&panel, "rowCounterLabel")->text(), QStringLiteral("10/10"));

    ASSERT_TRUE(panel.appendChannels(channelOf(4096), 1010));
    // Built on its own with the 1020 current rows, from which it works out the room left; it is
    // not connected to the panel.
    CalculateForDisk_ChannelInfoDlg refused(panel.table()->rowCount());
    refused.setChannelCount(5);
    bool inserted = false;
    QObject::connect(&refused, &CalculateForDisk_ChannelInfoDlg::insertTableRowData,
                     [&] { inserted = true; });
    refused.addChannelData();
    EXPECT_FALSE(inserted);
    EXPECT_EQ(answerer.texts.value(0),
              QStringLiteral("Maximum channel number 1024,can still add up to 4 channels!"));
    refused.setChannelCount(4);
    refused.addChannelData();
    EXPECT_TRUE(inserted);
    EXPECT_FALSE(panel.appendChannels(channelOf(4096), 5));
}

// Without rows, Delete All, Delete and Edit each refuse. With rows but none checked, Delete and
// Edit ask for a choice, and one checked row brings the confirmation. The confirmed delete removes
// row 1, and the channel left in row 1 keeps number 3, so numbers are not recomputed.
TEST(DiskCalculatorPage, DeletionAndModificationMessages)
{
    ShownDiskPanel shown;
    CalculateForDiskPanel& panel = shown.panel;
    ModalAnswerer answerer;
    panel.on_deleteAllPushButton_clicked();
    panel.deleteRow();
    panel.editRow();
    ASSERT_TRUE(panel.appendChannels(channelOf(2048), 3));
    for (int row = 0; row < 3; ++row)
        panel.table()->item(row, 0)->setCheckState(Qt::Unchecked);
    panel.deleteRow();
    panel.editRow();
    panel.table()->item(1, 0)->setCheckState(Qt::Checked);
    panel.deleteRow();
    EXPECT_EQ(answerer.texts, (QStringList{QStringLiteral("No channel to delete!"),
                                           QStringLiteral("Please Add One Channel At least!"),
                                           QStringLiteral("Please Add One Channel At least!"),
                                           QStringLiteral("Please Choose One Channel At least!"),
                                           QStringLiteral("Please Choose One Channel At least!"),
                                           QStringLiteral("Are you sure you want to do the deletion?")}));
    ASSERT_EQ(panel.table()->rowCount(), 2);
    EXPECT_EQ(panel.table()->item(1, 1)->text(), QStringLiteral("3"));
}

// Only row 0 is checked, so Edit opens for it. The copy step writes the edited bit rate (column 7)
// and event share (column 9) into rows 1 and 2 and leaves their names and numbers. OK then
// rewrites row 0.
TEST(DiskCalculatorPage, ModifyAndCopyRewriteRows)
{
    ShownDiskPanel shown;
    CalculateForDiskPanel& panel = shown.panel;
    DiskChannelSettings named = channelOf(2048);
    for (const char* name : {"Gate", "Yard", "Dock"}) {
        named.name = QString::fromLatin1(name);
        ASSERT_TRUE(panel.appendChannels(named, 1));
    }
    for (int row = 1; row < 3; ++row)
        panel.table()->item(row, 0)->setCheckState(Qt::Unchecked);

    // The modify dialog copies its edited settings to rows 1 and 2, then OK rewrites the checked row.
    ModalAnswerer answerer(true, [](QWidget* dialog) {
        // Reached from inside edit->copyTableRowData below, which opens this dialog while the edit
        // handler is still running.
        if (auto* copy = qobject_cast<CalculateForDisk_CopyChannelDlg*>(dialog)) {
            copy->setChosen(1, true);
            copy->setChosen(2, true);
            copy->updateTableRowData();
            return;
        }
        auto* edit = qobject_cast<CalculateForDisk_EditChannel*>(dialog);
        ASSERT_NE(edit, nullptr);
        child<QComboBox>(edit, "primaryBitRateComboBox")->setCurrentText(QStringLiteral("8192"));
        child<QComboBox>(edit, "recordTypeComboBox")->setCurrentIndex(1);
        child<QComboBox>(edit, "eventComboBox")->setCurrentText(QStringLiteral("30%"));
        edit->copyTableRowData();
        edit->updateTableRowData();
    });
    panel.editRow();
    // The copy confirmation is the only box; confirming the edit dialog shows none.
    EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("Has been copied to the selected channel!")});
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(panel.table()->item(row, 7)->text(), QStringLiteral("8192")) << row;
        EXPECT_EQ(panel.table()->item(row, 9)->text(), QStringLiteral("30%")) << row;
    }
    EXPECT_EQ(panel.table()->item(1, 2)->text(), QStringLiteral("Yard"));
    EXPECT_EQ(panel.table()->item(2, 1)->text(), QStringLiteral("3"));
}

// Export is refused before any calculation, and again when no row is checked. The save-file
// chooser is replaced, so the test sees the proposed name and decides the target path itself.
TEST(DiskCalculatorPage, ExportNeedsAResultAndCheckedRows)
{
    ShownDiskPanel shown;
    CalculateForDiskPanel& panel = shown.panel;
    QTemporaryDir dir;
    QString chosen = dir.filePath(QStringLiteral("plan.xls"));
    QString proposed;
    // Keeps the proposed path (third argument) and returns chosen. chosen is captured by
    // reference, so changing it later changes the next export's target.
    panel.setSaveFileChooser([&](QWidget*, const QString&, const QString& path, const QString&) {
        proposed = path;
        return chosen;
    });
    ModalAnswerer answerer;
    ASSERT_TRUE(panel.appendChannels(channelOf(4096), 1));
    panel.slt_ExportCalculateResult();
    EXPECT_EQ(answerer.texts.value(0), QStringLiteral("Please perform the calculation first."));

    panel.tabs()->setCurrentIndex(CalculateForDiskPanel::TimeGivenTab);
    typeInto(child<QLineEdit>(panel.timeGivenTab(), "daysLineEdit"), QStringLiteral("30"));
    panel.calculateAllSpace();
    panel.table()->item(0, 0)->setCheckState(Qt::Unchecked);
    panel.slt_ExportCalculateResult();
    EXPECT_EQ(answerer.texts.value(1), QStringLiteral("Please add exported data first"));

    panel.table()->item(0, 0)->setCheckState(Qt::Checked);
    panel.slt_ExportCalculateResult();
    EXPECT_EQ(answerer.texts.value(2), QStringLiteral("Export Successfully."));
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(QStringLiteral("Calculator_For_Disk_")));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".xls")));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0).split(QLatin1Char('\t')).value(7), QStringLiteral("Bit Rate(kbps)"));
    EXPECT_EQ(
        lines.value(1).split(QLatin1Char('\t')).mid(1),
        (QStringList{"1", "", "Primary", "H.264", "1080P(1920*1080)", "25", "4096", "Continuous", "-"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Disk Space\t2TB\t1234GB")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Day(s)\t30")));

    // The parent folders of this path do not exist, so writing fails and the page reports it.
    chosen = dir.filePath(QStringLiteral("missing/folder/plan.xls"));
    panel.slt_ExportCalculateResult();
    EXPECT_EQ(answerer.texts.value(3), QStringLiteral("Export Failed"));
}

// Each added row takes the next catalogue entry and wraps to the first one after the last. The
// test expects row 36 to show entry 0 again, and after one deletion, 36 rows to remain.
TEST(CameraCapacityPage, CalculatesFromTheCheckedRecorderGroups)
{
    CalculateForIpcPanel panel;
    ModalAnswerer answerer;
    panel.calculateCounts();
    for (int i = 0; i < int(recorderCatalogue().size()) + 1; ++i)
        panel.on_addNvrPushButton_clicked();
    auto* table = child<QTableWidget>(&panel, "calcTable");
    // New rows walk through the catalogue and wrap around.
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(1, 2))->currentText(), recorderCatalogue()[1].name);
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(36, 2))->currentText(), recorderCatalogue()[0].name);

    // Unchecking every row gives the "select one" refusal. Checking row 6 with 3 units while no
    // bitrate is chosen gives the bitrate refusal.
    panel.onSelectAllCheckBoxClicked(false);
    panel.calculateCounts();
    table->item(6, 0)->setCheckState(Qt::Checked); // KX-N0801: 8 channels, 40960 kbps
    qobject_cast<QSpinBox*>(table->cellWidget(6, 3))->setValue(3);
    panel.calculateCounts();
    EXPECT_EQ(answerer.texts, (QStringList{QStringLiteral("Please add one NVR at least!"),
                                           QStringLiteral("Please select one NVR at least to calculate!"),
                                           QStringLiteral("Please Select IPC Bitrate!")}));

    auto* primary = child<QComboBox>(&panel, "mainBitrateComboBox");
    auto* secondary = child<QComboBox>(&panel, "subBitrateComboBox");
    struct Case
    {
        int primaryIndex, secondaryIndex;
        const char* cameras;
    };
    // In every case the channel field shows 3 recorders x 8 channels = 24. The supported camera
    // count changes with the bitrate pair, and the secondary prompt entry gives the same 24 here
    // as index 0.
    const Case cases[] = {{10, 0, "24"}, {14, 9, "12"}, {10, BitrateTables::secondaryPromptIndex, "24"}};
    for (const Case& c : cases) {
        primary->setCurrentIndex(c.primaryIndex);
        secondary->setCurrentIndex(c.secondaryIndex);
        panel.calculateCounts();
        EXPECT_EQ(child<QLineEdit>(&panel, "cameraSupportedLineEdit")->text(),
                  QString::fromLatin1(c.cameras));
        EXPECT_EQ(child<QLineEdit>(&panel, "nvrChannelsLineEdit")->text(), QStringLiteral("24"));
    }

    // Removes row 6, the only checked row. The rows after it are renumbered, so the new row 6
    // shows 7.
    panel.on_deleteNvrPushButton_clicked();
    EXPECT_EQ(table->rowCount(), 36);
    EXPECT_EQ(table->item(6, 1)->text(), QStringLiteral("7"));
}

// No rows gives the first refusal; a fresh row still has both rates at zero, which gives the
// second.
TEST(RecorderCountPage, ShowsOneBlockPerRecorder)
{
    CalculateForNvrPanel panel;
    ModalAnswerer answerer;
    panel.calculateCounts();
    panel.on_addIpcPushButton_clicked();
    panel.calculateCounts();
    EXPECT_EQ(answerer.texts,
              (QStringList{QStringLiteral("Please add one IPC at least!"),
                           QStringLiteral("The main rate and time rate of IPC can not be 0 at the same "
                                          "time!")}));

    // 36 cameras at 2048+512 = 2560 kbps on 16-channel recorders need ceil(36 / 16) = 3 recorders.
    // The first holds 16 cameras using 16 x 2560 = 40960 kbps, and the third holds the remaining 4
    // using 10240 kbps.
    auto* table = child<QTableWidget>(&panel, "calcTable");
    qobject_cast<QComboBox*>(table->cellWidget(0, 2))->setCurrentIndex(8); // 2048
    qobject_cast<QComboBox*>(table->cellWidget(0, 3))->setCurrentIndex(6); // 512
    qobject_cast<QSpinBox*>(table->cellWidget(0, 4))->setValue(36);
    child<QComboBox>(&panel, "selectNvrComboBox")->setCurrentText(QStringLiteral("KX-N1601"));
    panel.calculateCounts();
    EXPECT_EQ(child<QLineEdit>(&panel, "needNvrLineEdit")->text(), QStringLiteral("3"));
    auto* view = child<RecorderAssignmentView>(&panel, "recorderAssignmentView");
    ASSERT_EQ(view->blockCount(), 3);
    EXPECT_EQ(
        view->blockSummary(0),
        QStringLiteral("NVR 1: channels 16/16, bandwidth 40960/81920 kbps; camera 1: 16 x 2048+512 kbps"));
    EXPECT_EQ(
        view->blockSummary(2),
        QStringLiteral("NVR 3: channels 4/16, bandwidth 10240/81920 kbps; camera 1: 4 x 2048+512 kbps"));

    // Changing an input blanks the result it no longer matches.
    qobject_cast<QSpinBox*>(table->cellWidget(0, 4))->setValue(10);
    // Both the block view and the recorder count are blanked.
    EXPECT_EQ(view->blockCount(), 0);
    EXPECT_TRUE(child<QLineEdit>(&panel, "needNvrLineEdit")->text().isEmpty());
}

// setCurrentPage ignores 7, which has no page, so the disk page stays current. Clicking the NVR
// button both switches the page and shows the button as checked.
TEST(CalculatorMainPanel, SwitchesPagesByIndexAndButtons)
{
    CalMainPanel panel;
    EXPECT_EQ(panel.currentPage(), CalMainPanel::IpcPage);
    panel.setCurrentPage(CalMainPanel::DiskPage);
    EXPECT_EQ(panel.currentPage(), CalMainPanel::DiskPage);
    panel.setCurrentPage(7);
    EXPECT_EQ(panel.currentPage(), CalMainPanel::DiskPage);
    child<QPushButton>(&panel, "calcForNvrButton")->click();
    EXPECT_EQ(panel.currentPage(), CalMainPanel::NvrPage);
    EXPECT_TRUE(child<QPushButton>(&panel, "calcForNvrButton")->isChecked());
    EXPECT_NE(child<QWidget>(&panel, "calForIpcPage"), nullptr);
    EXPECT_NE(child<QLabel>(&panel, "versionLabel"), nullptr);
}

// The German file has three prompts and the English one has none. After the switch, the IPC
// button, the stream cell of a row that already existed and the disk table header all show the new
// texts, so changeLanguage also updates existing rows.
TEST(CalculatorMainPanel, LanguageChangeRelabelsPagesAndRows)
{
    QTemporaryDir dir;
    TestSupport::writeFile(
        dir.filePath(QStringLiteral("de.lng")),
        "[LANGUAGE]\nLanguage=Deutsch\nLangID=1031\n[PROMPT]\n100017=NVR hinzuf\xc3\xbcgen\n"
        "100026=Haupt\n100031=Bitrate(kbps)\n");
    TestSupport::writeFile(dir.filePath(QStringLiteral("en.lng")),
                           "[LANGUAGE]\nLanguage=English\nLangID=1033\n");
    setLanguageDirectory(dir.path());
    CalMainPanel panel;
    ASSERT_TRUE(panel.diskPanel()->appendChannels(channelOf(4096), 1));
    selectLanguageByName(QStringLiteral("Deutsch"));
    // Selecting a language does not relabel on its own here; the panel is told explicitly.
    panel.changeLanguage();
    EXPECT_EQ(child<QPushButton>(panel.ipcPanel(), "addNvrPushButton")->text(),
              QStringLiteral("NVR hinzuf\u00fcgen"));
    EXPECT_EQ(panel.diskPanel()->table()->item(0, 3)->text(), QStringLiteral("Haupt"));
    EXPECT_EQ(panel.diskPanel()->table()->horizontalHeaderItem(7)->text(), QStringLiteral("Bitrate(kbps)"));
    // Back to the built-in texts for whatever runs next.
    selectLanguageByName(QStringLiteral("English"));
    setLanguageDirectory(QString());
}
