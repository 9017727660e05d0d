// The camera network page driven like a user would, against simulated cameras: activate the inactive
// ones, readdress the others, and read the results in the operation log and the table.
#include "PanelLog.h"
#include "SimLanChild.h"
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "ipc/ui/ActivationDlg.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcMainPanel.h"
#include "ipc/ui/IpcNetworkPanel.h"
#include "widgets/ui/OperationLogView.h"

#include <QLineEdit>
#include <QTableWidget>

TEST(NetworkPageOnLan, ActivatesAndReaddressesCheckedCameras)
{
    // Cameras 0 to 2 are inactive and have no password; cameras 3 and 4 are active with
    // Secret-123.
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < 3; ++i)
            cameras.append(SimLanChild::camera(i, false, QString()));
        for (int i = 3; i < 5; ++i)
            cameras.append(SimLanChild::camera(i, true, QStringLiteral("Secret-123")));
        SimLanChild::runInside(SimLanChild::fleet(cameras), 120000);
        return;
    }
    ManualClock clock;
    DiscoveryService service(clock, 0);
    service.setAdapterNames(SimLanChild::adapters());
    IpcMainPanel panel(nullptr, &service);
    service.start();
    IpcDeviceTable& table = *panel.networkTable();
    IpcNetworkPanel& page = *panel.networkPanel();
    QStringList told;
    // Records every message the page shows and answers yes to each.
    page.setAsker([&](MessageTipBox::Kind, const QString&, const QString& text) {
        told.append(text);
        return true;
    });
    // Rows are looked up by MAC, so all five cameras must be in the table first.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return table.modelCount() == 5; }, 15000));

    for (int i = 0; i < 3; ++i)
        table.setRowCheckState(table.rowOfKey(SimLanChild::cameraMac(i)), Qt::Checked);
    page.on_activateBtnClicked();
    auto* dialog = page.findChild<ActivationDlg*>();
    ASSERT_NE(dialog, nullptr);
    // The activation dialog must demand a strong password before saving.
    EXPECT_EQ(dialog->level(), PasswordPolicy::Strong);
    dialog->findChild<QLineEdit*>(QStringLiteral("password_lineEdit"))
        ->setText(QStringLiteral("Kestrix-2024"));
    dialog->findChild<QLineEdit*>(QStringLiteral("confirm_lineEdit"))
        ->setText(QStringLiteral("Kestrix-2024"));
    dialog->onSaveBtnClick();
    // The activation runs in the background; the summary and the log are read only after it has
    // finished.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !page.activationRun().isRunning(); }, 20000));
    EXPECT_FALSE(page.isBusy());
    EXPECT_TRUE(told.contains(QStringLiteral("Total Activation: 3   Success: 3  Fail: 0")))
        << told.join('|').toStdString();
    EXPECT_EQ(logTexts(panel).filter(QStringLiteral("Device activate successfully.")).size(), 3);

    // Clears every check mark, so the readdressing reaches only cameras 3 and 4.
    table.onSelectAllCheckBoxClicked(false);
    for (int i = 3; i < 5; ++i)
        table.setRowCheckState(table.rowOfKey(SimLanChild::cameraMac(i)), Qt::Checked);
    // The readdressing logs in, so the active cameras' credentials are set only now.
    panel.on_userChanged(QStringLiteral("admin"));
    panel.on_passwordChanged(QStringLiteral("Secret-123"));
    const std::pair<const char*, const char*> fields[] = {{"deviceNameLineEdit", "lobby"},
                                                          {"ipLineEdit", "198.18.0.70"},
                                                          {"portLineEdit", "80"},
                                                          {"netmaskLineEdit", "255.255.255.0"},
                                                          {"gatewayLineEdit", "198.18.0.1"},
                                                          {"dnsLineEdit", "198.18.0.1"}};
    for (const auto& [name, text] : fields)
        page.findChild<QLineEdit*>(QLatin1String(name))->setText(QLatin1String(text));
    // Consecutive addresses go to the checked cameras in the order the table shows them.
    const QStringList order = table.checkedKeys();
    ASSERT_EQ(order.size(), 2);
    // Every checked camera gets the same name, port, netmask, gateway and DNS, and an address
    // counted up from 198.18.0.70.
    page.on_modifyButton_clicked();
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !page.modifyBatch().isRunning(); }, 20000));
    EXPECT_EQ(page.modifyBatch().succeeded(), 2) << logTexts(panel).join('|').toStdString();
    for (int k = 0; k < order.size(); ++k) {
        const int row = table.rowOfKey(order[k]);
        const QString address = QStringLiteral("198.18.0.%1").arg(70 + k);
        EXPECT_TRUE(SimLanChild::waitFor([&] { return table.cellText(row, 5) == address; }, 5000))
            << table.cellText(row, 5).toStdString();
    }
    EXPECT_EQ(logTexts(panel).filter(QStringLiteral("Modified. IP: 198.18.0.7")).size(), 2);
}
