// The camera network page over a discovery service that is never started: the cameras are put into
// its lists directly, so nothing here touches a network adapter.
#include "base/CsvText.h"
#include "discovery/DiscoveryService.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvMac.h"
#include "ipc/ui/ActivationDlg.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcMainPanel.h"
#include "ipc/ui/IpcNetworkPanel.h"
#include "widgets/ui/OperationLogView.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One message the page showed, recorded by the asker installed in SetUp.
struct Told
{
    MessageTipBox::Kind kind;
    QString text;
};

// A main panel over a discovery service that is never started. The page's message box is replaced
// by m_told with a fixed answer, the modify batch runs without pauses, and the panel holds the
// user name and password that sends should carry.
class NetworkPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings go to a temporary home for each test; TearDown unsets the variable.
        qputenv("KESTRIX_HOME", m_home.path().toUtf8());
        // A refresh (the page asks for one after an activation) finds no adapter at all.
        m_service.setPlatform(m_network, m_adapters);
        m_panel = std::make_unique<IpcMainPanel>(nullptr, &m_service);
        m_page = m_panel->networkPanel();
        // Every question or message lands in m_told, and the return value m_confirm stands for the
        // user's answer.
        m_page->setAsker([this](MessageTipBox::Kind kind, const QString&, const QString& text) {
            m_told.push_back({kind, text});
            return m_confirm;
        });
        // Both pauses are zero, so a batch runs without waiting between steps.
        m_page->modifyBatch().setPauses(0, 0);
        m_panel->on_userChanged(QStringLiteral("admin"));
        m_panel->on_passwordChanged(QStringLiteral("Secret-123"));
    }
    void TearDown() override { qunsetenv("KESTRIX_HOME"); }

    // Each new camera takes the next index in m_cameras: its MAC's last byte is the index plus 1
    // and its address's last octet is the index plus 20, so repeated calls never clash. The flush
    // at the end puts the new cameras into the table.
    void addCameras(int count, const QString& name = QStringLiteral("cam"), int active = 1)
    {
        for (int i = 0; i < count; ++i) {
            ZvIpcInfo record;
            const quint8 mac[6] = {0xAA, 0xBB, 0xCC, 0x00, 0x01, quint8(m_cameras + 1)};
            std::copy(mac, mac + 6, record.mac);
            ZvText::copy(record.deviceName, name);
            ZvText::copy(record.ipv4Address, QStringLiteral("198.18.0.%1").arg(20 + m_cameras));
            record.httpPort = 80;
            ZvText::copy(record.subnetMask, QStringLiteral("255.255.255.0"));
            ZvText::copy(record.gateway, QStringLiteral("198.18.0.1"));
            ZvText::copy(record.dns, QStringLiteral("198.18.0.1"));
            record.activeStatus = active;
            m_service.lists()->addOrUpdate(record, false);
            ++m_cameras;
        }
        m_service.lists()->flush();
    }

    void checkAll() { m_panel->networkTable()->onSelectAllCheckBoxClicked(true); }

    QString macOf(int camera) const
    {
        // Formats the index plus 1 as two upper-case hex digits, so camera 9 ends in 0A, matching
        // the bytes addCameras writes.
        return QStringLiteral("AA:BB:CC:00:01:%1").arg(camera + 1, 2, 16, QLatin1Char('0')).toUpper();
    }

    // Sends go out without an adapter and are kept; the answers come when a test plays them.
    void keepSends()
    {
        // Each request is kept in m_sent in send order instead of going out; results then wait for
        // answer().
        m_page->modifyBatch().setSender([this](const ZvIpcInfo& request) {
            m_sent.push_back(request);
            return 0;
        });
    }
    void answer(int camera, int result)
    {
        // Builds a raw-modify answer for a camera's MAC with the given result code and emits it as
        // the service would.
        ZvspCameraEvent event;
        event.event = ZvspEvent::RawModify;
        ZvMac::fromColonText(macOf(camera), event.record.mac);
        event.record.result = result;
        emit m_service.ipcModifyAnswered(event);
    }
    QStringList logLines() const
    {
        QStringList lines;
        const QTableWidget* log = m_panel->operationLog()->table();
        for (int row = 0; row < log->rowCount(); ++row)
            lines << log->item(row, 2)->text();
        return lines;
    }
    QString result(int camera) const
    {
        IpcDeviceTable* table = m_panel->networkTable();
        // Looks up the result cell by MAC, so it does not depend on row order.
        return table->cellText(macOf(camera), table->columnOfKind(DeviceColumn::Kind::Result));
    }

    void fill(const QString& name, const QString& ip)
    {
        // The gateway and DNS here differ from the ones addCameras gives, so every camera counts
        // as changed unless a test sets them back.
        const std::pair<const char*, QString> fields[] = {
            {"deviceNameLineEdit", name},
            {"ipLineEdit", ip},
            {"portLineEdit", QStringLiteral("80")},
            {"netmaskLineEdit", QStringLiteral("255.255.255.0")},
            {"gatewayLineEdit", QStringLiteral("198.18.3.1")},
            {"dnsLineEdit", QStringLiteral("198.18.3.1")}};
        for (const auto& [object, text] : fields)
            m_page->findChild<QLineEdit*>(QLatin1String(object))->setText(text);
    }

    QTemporaryDir m_home;
    MemoryCaptureNetwork m_network;
    ZvspFixedAdapterTable m_adapters;
    DiscoveryService m_service;
    std::unique_ptr<IpcMainPanel> m_panel;
    IpcNetworkPanel* m_page = nullptr;
    std::vector<Told> m_told;
    std::vector<ZvIpcInfo> m_sent;
    // The asker's answer; tests that want the user to decline set it to false.
    bool m_confirm = true;
    // Cameras added so far, used to number the next one.
    int m_cameras = 0;
};

} // namespace

TEST_F(NetworkPage, ConsecutiveAddressesMustEndWithinTheLastOctetAndOnAHost)
{
    addCameras(7);
    checkAll();
    // Seven cameras starting at last octet 250 would need octets 250 to 256, past the last octet,
    // so the page refuses before sending.
    fill(QStringLiteral("gate"), QStringLiteral("198.18.3.250"));
    m_page->on_modifyButton_clicked();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].kind, MessageTipBox::Kind::Error);
    EXPECT_TRUE(m_told[0].text.startsWith(
        QStringLiteral("Begin IP: 198.18.3.250, You have been selected 7 device(s)")));
    EXPECT_FALSE(m_page->isBusy());
    EXPECT_TRUE(m_page->modifyBatch().outcomes().isEmpty()) << "nothing was sent";

    // Six fit in the last octet, but the sixth would sit on the subnet's broadcast address.
    m_panel->networkTable()->setRowCheckState(6, Qt::Unchecked);
    m_told.clear();
    m_page->on_modifyButton_clicked();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].text,
              QStringLiteral("Nothing was sent. The address plan has these problems:\n"
                             "AA:BB:CC:00:01:06: 198.18.3.255 is the broadcast address of its "
                             "subnet (netmask 255.255.255.0)."));
    EXPECT_TRUE(m_page->modifyBatch().outcomes().isEmpty());

    // Starting at 249, the six addresses end on 254, a host address, so the question is asked and,
    // once confirmed, all six are planned.
    m_page->findChild<QLineEdit*>(QStringLiteral("ipLineEdit"))->setText(QStringLiteral("198.18.3.249"));
    m_told.clear();
    m_page->on_modifyButton_clicked();
    ASSERT_FALSE(m_told.empty());
    EXPECT_TRUE(m_told[0].text.startsWith(QStringLiteral("6 devices will be modified. Continue?\n\n"
                                                         "AA:BB:CC:00:01:01 → 198.18.3.249  gate\n")))
        << m_told[0].text.toStdString();
    const auto outcomes = m_page->modifyBatch().outcomes();
    ASSERT_EQ(outcomes.size(), 6);
    EXPECT_EQ(ZvText::read(outcomes.value(QStringLiteral("AA:BB:CC:00:01:06")).request.ipv4Address),
              QStringLiteral("198.18.3.254"));
}

TEST_F(NetworkPage, TwoCamerasStartingAtAThirdOnesAddressAreRefused)
{
    addCameras(3);
    m_panel->networkTable()->setRowCheckState(0, Qt::Checked);
    m_panel->networkTable()->setRowCheckState(1, Qt::Checked);
    // The cameras sit at last octets 20, 21 and 22; moving the first two to start at 21 would put
    // the second on 22, which the unchecked third camera holds.
    fill(QStringLiteral("gate"), QStringLiteral("198.18.0.21"));
    const QString gateway = QStringLiteral("198.18.0.1");
    m_page->findChild<QLineEdit*>(QStringLiteral("gatewayLineEdit"))->setText(gateway);
    m_page->findChild<QLineEdit*>(QStringLiteral("dnsLineEdit"))->setText(gateway);
    m_page->on_modifyButton_clicked();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].text, QStringLiteral("Nothing was sent. The address plan has these problems:\n"
                                             "AA:BB:CC:00:01:02: 198.18.0.22 is held by the camera "
                                             "AA:BB:CC:00:01:03."));
    EXPECT_TRUE(m_page->modifyBatch().outcomes().isEmpty());
}

TEST_F(NetworkPage, RefusesANameWithAPercentSignAndFocusesIt)
{
    addCameras(1);
    checkAll();
    fill(QStringLiteral("50%"), QStringLiteral("198.18.3.20"));
    // The panel is shown and made active so focus can move to the name field.
    m_panel->show();
    QApplication::setActiveWindow(m_panel.get());
    m_page->on_modifyButton_clicked();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_TRUE(m_told[0].text.startsWith(QStringLiteral("Device name can't contain these characters")));
    EXPECT_EQ(QApplication::focusWidget(),
              m_page->findChild<QLineEdit*>(QStringLiteral("deviceNameLineEdit")));
}

TEST_F(NetworkPage, OneUnchangedCameraAsksAndSendsNothing)
{
    addCameras(1);
    checkAll();
    fill(QStringLiteral("cam"), QStringLiteral("198.18.0.20"));
    const QString gateway = QStringLiteral("198.18.0.1");
    m_page->findChild<QLineEdit*>(QStringLiteral("gatewayLineEdit"))->setText(gateway);
    m_page->findChild<QLineEdit*>(QStringLiteral("dnsLineEdit"))->setText(gateway);
    // Name, address, gateway and DNS all equal the camera's own values, so only the
    // nothing-changes question is asked, and the false answer declines it.
    m_confirm = false;
    m_page->on_modifyButton_clicked();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].text,
              QStringLiteral("[AA:BB:CC:00:01:01] [198.18.0.20] Nothing will be changed, continue?"));
    EXPECT_TRUE(m_page->modifyBatch().outcomes().isEmpty());
    EXPECT_FALSE(m_page->isBusy());
}

TEST_F(NetworkPage, ExportKeepsANameWithACommaInOneField)
{
    // A name containing a comma checks that the CSV writer quotes the field and the parser reads
    // it back whole.
    addCameras(2, QStringLiteral("Gate, north"));
    checkAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    // The chooser receives the proposed file name and returns a path in a temporary folder instead
    // of opening a dialog.
    m_page->setSavePathChooser([&](const QString& proposed) {
        EXPECT_TRUE(proposed.contains(QStringLiteral("IPC_List_")));
        return path;
    });
    m_page->on_exportBtnClicked();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].text, QStringLiteral("Export Done.\n2 cameras written to ") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const CsvText::Table table = CsvText::parse(QString::fromUtf8(file.readAll()));
    // One header row plus one row per checked camera, each with twelve fields.
    ASSERT_EQ(table.rows.size(), 3);
    for (const QStringList& row : table.rows)
        EXPECT_EQ(row.size(), 12);
    EXPECT_EQ(table.rows[0], (QStringList{"No.", "Device Name", "Status", "MAC", "IP", "Port", "Netmask",
                                          "Gateway", "Model", "Version", "SN", "Hardware Version"}));
    EXPECT_EQ(table.rows[1][0], QStringLiteral("1"));
    EXPECT_EQ(table.rows[2][0], QStringLiteral("2"));
    EXPECT_EQ(table.rows[1][1], QStringLiteral("Gate, north"));
    EXPECT_EQ(table.rows[1][3], QStringLiteral("AA:BB:CC:00:01:01"));
}

TEST_F(NetworkPage, ActivationSkipsActiveCamerasAndSaysHowMany)
{
    // An active camera is refused outright and counted as skipped.
    addCameras(1, QStringLiteral("old"), 1);
    checkAll();
    m_page->on_activateBtnClicked();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(
        m_told[0].text,
        QStringLiteral("The activated Camera is not allowed to reactivate.\nAlready active, skipped: 1"));

    addCameras(2, QStringLiteral("new"), 0);
    // checkAll now checks all three cameras; the skip notice goes only to the log while the
    // activation dialog opens for the two inactive ones.
    checkAll();
    m_told.clear();
    m_page->on_activateBtnClicked();
    EXPECT_TRUE(m_told.empty());
    EXPECT_NE(m_page->findChild<ActivationDlg*>(), nullptr) << "the two inactive cameras go ahead";
    EXPECT_EQ(logLines().last(), QStringLiteral("Already active, skipped: 1"));
}

TEST_F(NetworkPage, ABatchStaysBusyUntilEveryCameraAnsweredAndShowsEachResult)
{
    addCameras(3);
    checkAll();
    keepSends();
    fill(QStringLiteral("gate"), QStringLiteral("198.18.3.20"));
    m_page->on_modifyButton_clicked();
    // Sends can happen after the click returns, so the test waits until all three are kept.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sent.size() == 3u; }));
    for (int camera = 0; camera < 3; ++camera)
        EXPECT_EQ(result(camera), QStringLiteral("Pending"));

    // Everything is sent, nothing answered yet: a second press is refused out loud.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_page->isBusy());
    m_told.clear();
    // A press while the batch is busy is refused with a message and sends nothing more.
    m_page->on_modifyButton_clicked();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0].text, QStringLiteral("Please wait a moment util the progress bar disapear."));
    EXPECT_EQ(m_sent.size(), 3u);

    m_told.clear();
    answer(0, ZvIpcInfo::Success);
    // The batch stays busy until the last of the three answers arrives, whether earlier answers
    // succeeded or failed.
    answer(1, ZvIpcInfo::TimedOut);
    EXPECT_TRUE(m_page->isBusy());
    answer(2, ZvIpcInfo::Success);
    EXPECT_FALSE(m_page->isBusy());
    EXPECT_EQ(result(0), QStringLiteral("OK"));
    EXPECT_TRUE(result(1).startsWith(QStringLiteral("Failed: "))) << result(1).toStdString();
    EXPECT_EQ(result(2), QStringLiteral("OK"));
    ASSERT_EQ(m_told.size(), 1u);
    // The summary counts the timed-out answer as a failure.
    EXPECT_EQ(m_told[0].text, QStringLiteral("Total Modify: 3   Success: 2  Fail: 1"));
    EXPECT_EQ(logLines().last(), m_told[0].text);
}

TEST_F(NetworkPage, AFailedSendIsLoggedOnce)
{
    addCameras(2);
    checkAll();
    fill(QStringLiteral("gate"), QStringLiteral("198.18.3.20"));
    m_page->on_modifyButton_clicked(); // the service has no adapter: every send fails
    // The service has no adapter, so the batch ends without any answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isBusy(); }));
    const QStringList lines = logLines();
    // Each camera's failure line must appear exactly once.
    EXPECT_EQ(lines.count(QStringLiteral("[%1] Fail to modify device information.").arg(macOf(0))), 1);
    EXPECT_EQ(lines.count(QStringLiteral("[%1] Fail to modify device information.").arg(macOf(1))), 1);
    EXPECT_EQ(result(1), QStringLiteral("Failed: Fail to modify device information."));
}

TEST_F(NetworkPage, HiddenCheckedCamerasAreNamedInTheQuestion)
{
    addCameras(2, QStringLiteral("lobby"));
    addCameras(1, QStringLiteral("garage"));
    checkAll();
    // All three cameras are checked before the search hides garage, so the question must name that
    // hidden MAC.
    m_panel->networkTable()->searchItem(QStringLiteral("lobby"));
    keepSends();
    // Declining the question means nothing is sent.
    m_confirm = false;
    fill(QStringLiteral("gate"), QStringLiteral("198.18.3.20"));
    m_page->on_modifyButton_clicked();
    ASSERT_EQ(m_told.size(), 1u);
    // The plan follows, one line per camera.
    EXPECT_TRUE(m_told[0].text.startsWith(
        QStringLiteral("3 devices will be modified. Continue?\n1 of them are hidden by the search: ") +
        macOf(2) + QStringLiteral("\n\n")));
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(NetworkPage, NamesAreKeptOrNumberedInTableOrder)
{
    addCameras(1, QStringLiteral("north"));
    addCameras(1, QStringLiteral("south"));
    checkAll();
    keepSends();
    // An empty entry keeps each camera's own name, {n} is replaced by the camera's place in table
    // order starting at 1, and any other text is given to every camera unchanged.
    const struct
    {
        const char* entered;
        QStringList sent;
    } cases[] = {{"", {"north", "south"}}, {"Door {n}", {"Door 1", "Door 2"}}, {"Door", {"Door", "Door"}}};
    for (const auto& c : cases) {
        m_sent.clear();
        fill(QString::fromUtf8(c.entered), QStringLiteral("198.18.3.20"));
        m_page->on_modifyButton_clicked();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_sent.size() == 2u; }));
        QStringList names;
        for (const ZvIpcInfo& request : m_sent)
            names << ZvText::read(request.deviceName);
        EXPECT_EQ(names, c.sent) << c.entered;
        // Answering both ends the batch, so the next case's press is not refused as busy.
        answer(0, ZvIpcInfo::Success);
        answer(1, ZvIpcInfo::Success);
    }
}

TEST_F(NetworkPage, AnEmptyFieldIsNamedInTheMessage)
{
    addCameras(1);
    checkAll();
    fill(QStringLiteral("gate"), QStringLiteral("198.18.3.20"));
    m_page->findChild<QLineEdit*>(QStringLiteral("netmaskLineEdit"))->clear();
    m_page->on_modifyButton_clicked();
    ASSERT_EQ(m_told.size(), 1u);
    // The message names the emptied field by its label.
    EXPECT_EQ(m_told[0].text, QStringLiteral("Netmask: Field can't be empty."));
}

TEST_F(NetworkPage, CamerasActivatedThisSessionAreAddressedWithTheirNewPassword)
{
    addCameras(2, QStringLiteral("new"), 0);
    checkAll();
    m_page->on_activateBtnClicked();
    // Only the password, the first argument, matters here; the rest are given plain values.
    m_page->slot_activationSave(QStringLiteral("Fresh-pw-77"), false, 0, {}, {}, 1, {}, {}, 2, {}, {}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isBusy(); }));
    // The first camera took the password (the link is played here), the second did not.
    emit m_page->activationRun().settled(macOf(0), false, IpcActivationRun::Succeeded, QString());

    keepSends();
    m_told.clear();
    fill(QStringLiteral("gate"), QStringLiteral("198.18.3.20"));
    m_page->on_modifyButton_clicked();
    // The second message is the note about cameras activated with a password other than the one
    // entered.
    ASSERT_EQ(m_told.size(), 2u);
    EXPECT_TRUE(m_told[1].text.startsWith(
        QStringLiteral("Cameras activated in this session with another password than the one "
                       "entered above: 1.")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sent.size() == 2u; }));
    // The camera that took the new password is sent with it, while the other keeps the password
    // set in SetUp.
    EXPECT_EQ(ZvText::read(m_sent[0].password), QStringLiteral("Fresh-pw-77"));
    EXPECT_EQ(ZvText::read(m_sent[1].password), QStringLiteral("Secret-123"));
}

// A refresh that the busy counter refuses is not announced as one. The service searches a PC without
// adapters, so nothing reaches a network.
TEST(IpcMainPanelRefresh, RefusedRefreshRaisesNothing)
{
    MemoryCaptureNetwork network;
    ZvspFixedAdapterTable noAdapters;
    DiscoveryService service;
    service.setPlatform(network, noAdapters);
    IpcMainPanel panel(nullptr, &service);
    int raised = 0;
    // Counts each refresh signal the panel raises.
    QObject::connect(&panel, &IpcMainPanel::refresh, [&raised] { ++raised; });
    panel.on_refresh();
    EXPECT_EQ(raised, 1);
    panel.on_refresh(); // busy: refused
    EXPECT_EQ(raised, 1);
    // After four setRefreshInterval calls, the panel accepts a refresh again.
    for (int i = 0; i < 4; ++i)
        panel.setRefreshInterval();
    panel.on_refresh();
    EXPECT_EQ(raised, 2);
    service.stop();
}
