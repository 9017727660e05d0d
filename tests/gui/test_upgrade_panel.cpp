// The camera upgrade page over a discovery service that is never started and a camera library whose
// cameras never answer: the checks before a run, and one result per camera in its row and the log.
#include "discovery/DiscoveryService.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcMainPanel.h"
#include "ipc/ui/IpcUpgradePanel.h"
#include "sdk/CameraBackend.h"
#include "sdk/ZvIpcSdk.h"
#include "widgets/ui/OperationLogView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every login fails as unreachable with no session, so every upgrade attempt ends in failure.
class AbsentCameras final : public CameraBackend
{
public:
    std::shared_ptr<CameraSession> open(const CameraEndpoint&, const QString&, const QString&,
                                        CameraLoginError& error) override
    {
        error = CameraLoginError::Unreachable;
        return nullptr;
    }
};

class UpgradePage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("KESTRIX_HOME", m_home.path().toUtf8());
        m_service.setPlatform(m_network, m_adapters);
        ZvIpcSdkSetup::init(std::make_unique<AbsentCameras>(), ZvIpcSdkSetup::kDefaultSessionCapacity);
        m_panel = std::make_unique<IpcMainPanel>(nullptr, &m_service);
        // qobject_cast gives null if the sub page is not an IpcUpgradePanel, which the assertion
        // catches.
        m_page = qobject_cast<IpcUpgradePanel*>(m_panel->subPageWidget(IpcMainPanel::UpgradePage));
        ASSERT_NE(m_page, nullptr);
        // Replaces the message box: each text is recorded and m_confirm is the answer.
        m_page->setAsker([this](MessageTipBox::Kind, const QString&, const QString& text) {
            m_told.append(text);
            return m_confirm;
        });
        // A user is set but no password, so the password check can be reached.
        m_panel->on_userChanged(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        Zv_Sdk_Destroy();
        qunsetenv("KESTRIX_HOME");
    }

    void addCamera(int index, const QString& address, bool inFilteredList = true)
    {
        ZvIpcInfo record;
        const quint8 mac[6] = {0xAA, 0xBB, 0xCC, 0x00, 0x02, quint8(index)};
        std::copy(mac, mac + 6, record.mac);
        ZvText::copy(record.deviceName, QStringLiteral("cam%1").arg(index));
        ZvText::copy(record.ipv4Address, address);
        record.httpPort = 80;
        record.activeStatus = 1;
        // addOrUpdate gets the negation of inFilteredList: true keeps the camera out of the
        // filtered list, as the filter test shows.
        m_service.lists()->addOrUpdate(record, !inFilteredList);
        m_service.lists()->flush();
    }

    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = m_home.filePath(name);
        QFile file(path);
        // The path is returned even if opening fails; the failed expectation is recorded against
        // the test.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    QTemporaryDir m_home;
    MemoryCaptureNetwork m_network;
    ZvspFixedAdapterTable m_adapters;
    DiscoveryService m_service;
    std::unique_ptr<IpcMainPanel> m_panel;
    IpcUpgradePanel* m_page = nullptr;
    QStringList m_told;
    bool m_confirm = true;
};

TEST_F(UpgradePage, ChecksTheInputsInOrderBeforeAnythingStarts)
{
    addCamera(1, QStringLiteral("198.18.0.20"));
    addCamera(2, QStringLiteral("198.18.0.20"));
    auto* path = m_page->findChild<QLineEdit*>(QStringLiteral("filePathLineEdit"));
    const QString good = writeFile(QStringLiteral("fw.bin"), "image");
    const QString empty = writeFile(QStringLiteral("empty.bin"), "");

    // Each step clears one check so that the next check in the order is reached: first no file,
    // then no password, then two checked cameras with the same address.
    m_page->on_upgradePushButton_clicked();
    path->setText(good);
    m_page->on_upgradePushButton_clicked();
    m_panel->on_passwordChanged(QStringLiteral("Secret-123"));
    m_page->table().onSelectAllCheckBoxClicked(true);
    m_page->on_upgradePushButton_clicked();
    m_page->table().onSelectAllCheckBoxClicked(false);
    // Several files are separated by ';', and an empty file is reported with the "does not exist"
    // message.
    path->setText(good + QStringLiteral(";") + empty);
    m_page->on_upgradePushButton_clicked();
    path->setText(good);
    // The confirmation is asked before the device selection is checked, so it appears ahead of the
    // last warning.
    m_page->on_upgradePushButton_clicked(); // confirmed, but nothing checked
    EXPECT_EQ(m_told, (QStringList{
                          "Please select a firmware file.",
                          "Password can't be empty.",
                          "Ip address conflict!Please modify IP at first!",
                          empty + " 该文件不存在.",
                          "Confirm the upgrade for the selected devices?",
                          "Please select one device to UPGRADE at least.",
                      }));
    EXPECT_FALSE(m_page->run().isRunning());
}

// The filter box shows every camera found, or only the activated cameras on the adapters' subnets,
// and the firmware button asks for the catalogue, whose chosen file lands in the path field.
TEST_F(UpgradePage, FilterBoxSwitchesListsAndCatalogueFillsThePath)
{
    // Camera 2 is kept out of the filtered list, so only camera 1 remains after switching to index
    // 1.
    addCamera(1, QStringLiteral("198.18.0.21"));
    addCamera(2, QStringLiteral("10.9.0.22"), false);
    auto* filter = m_page->findChild<QComboBox*>(QStringLiteral("filterComboBox"));
    ASSERT_EQ(filter->count(), 2);
    const auto shown = [this] {
        QStringList keys;
        for (const QString& mac : {QStringLiteral("AA:BB:CC:00:02:01"), QStringLiteral("AA:BB:CC:00:02:02")})
            if (m_page->table().rowOfKey(mac) >= 0)
                keys << mac;
        return keys;
    };
    EXPECT_EQ(shown(), (QStringList{"AA:BB:CC:00:02:01", "AA:BB:CC:00:02:02"}));
    m_page->on_filterComboBox_activated(1);
    EXPECT_EQ(shown(), QStringList{"AA:BB:CC:00:02:01"});
    // A camera added while the filtered view is shown and kept out of that list gets no row until
    // the view switches back to all cameras.
    addCamera(3, QStringLiteral("10.9.0.23"), false);
    EXPECT_EQ(m_page->table().rowOfKey(QStringLiteral("AA:BB:CC:00:02:03")), -1);
    m_page->on_filterComboBox_activated(0);
    EXPECT_GE(m_page->table().rowOfKey(QStringLiteral("AA:BB:CC:00:02:03")), 0);

    int asked = 0;
    // The page only emits the request; the handler answers by giving the panel a file, which ends
    // up in the path field.
    QObject::connect(m_panel.get(), &IpcMainPanel::firmwareCatalogueRequested, [&] {
        ++asked;
        m_panel->setUpgradeFirmwareFile(QStringLiteral("/firmware/IPC_Amba.zip"));
    });
    m_page->findChild<QPushButton*>(QStringLiteral("FirmwarePushButton"))->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_page->findChild<QLineEdit*>(QStringLiteral("filePathLineEdit"))->text(),
              QStringLiteral("/firmware/IPC_Amba.zip"));
}

TEST_F(UpgradePage, EveryCheckedCameraEndsWithItsResultInItsRowAndTheLog)
{
    addCamera(1, QStringLiteral("198.18.0.21"));
    addCamera(2, QStringLiteral("198.18.0.22"));
    m_panel->on_passwordChanged(QStringLiteral("Secret-123"));
    m_page->findChild<QLineEdit*>(QStringLiteral("filePathLineEdit"))
        ->setText(writeFile(QStringLiteral("fw.bin"), "image"));
    m_page->table().onSelectAllCheckBoxClicked(true);
    m_page->on_upgradePushButton_clicked();
    QElapsedTimer guard;
    guard.start();
    // Events are processed in 10 ms slices for up to 30 s, so the run's queued results reach the
    // page.
    while (m_page->run().isRunning() && guard.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(m_page->run().isRunning());
    // Two checked cameras, both unreachable, give zero successes and two failures.
    EXPECT_EQ(m_told.last(), QStringLiteral("Total: 2   Success: 0  Fail: 2"));
    for (const QString& mac : {QStringLiteral("AA:BB:CC:00:02:01"), QStringLiteral("AA:BB:CC:00:02:02")})
        EXPECT_EQ(m_page->table().resultOf(mac), RowResult::Failed) << mac.toStdString();
    QString log;
    const QTableWidget* table = m_panel->operationLog()->table();
    for (int row = 0; row < table->rowCount(); ++row)
        log += table->item(row, 2)->text() + QLatin1Char('\n');
    EXPECT_TRUE(log.contains(
        QStringLiteral("[AA:BB:CC:00:02:01] [198.18.0.21] Fail to upgrade. Can not access to the device.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Upgrading operations are all finished.")));

    // Only when this variable names a file is the page shown at 1280 by 800 and saved as a
    // picture.
    const QString shot = qEnvironmentVariable("KESTRIX_UPGRADE_SHOT");
    if (!shot.isEmpty()) {
        m_panel->resize(1280, 800);
        m_panel->setCurrentPage(IpcMainPanel::UpgradePage);
        m_panel->show();
        QApplication::processEvents();
        m_panel->grab().save(shot);
    }
}

} // namespace
