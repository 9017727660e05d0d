// The preview page against simulated cameras: which camera each Play logs in to, the refusal of a
// camera being upgraded, live changes to the checked cameras, Save, and Cancel giving each camera its
// own values back, read from what the simulator holds.
#include "PanelLog.h"
#include "SimLanChild.h"
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "ipc/preview/PreviewTuning.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcMainPanel.h"
#include "ipc/ui/IpcPreviewDisplay.h"
#include "ipc/ui/IpcPreviewImage.h"
#include "ipc/ui/IpcPreviewPanel.h"

#include <QComboBox>
#include <QSpinBox>

namespace {

// How often the camera's web server was asked for an action.
int received(const QJsonObject& device, const QString& action)
{
    int count = 0;
    for (const QJsonValue& entry : device.value(QLatin1String("httpReceived")).toArray())
        count += entry.toObject().value(QLatin1String("action")).toString() == action ? 1 : 0;
    return count;
}

QJsonObject groupOf(const QJsonObject& device, const char* group)
{
    return device.value(QLatin1String("httpSettings"))
        .toObject()
        .value(QLatin1String("groups"))
        .toObject()
        .value(QLatin1String(group))
        .toObject();
}

int brightness(const QJsonObject& device)
{
    return groupOf(device, "imagingSettings/0").value(QLatin1String("brightness")).toInt();
}

int powerLineFrequency(const QJsonObject& device)
{
    return device.value(QLatin1String("httpSettings"))
        .toObject()
        .value(QLatin1String("scene"))
        .toObject()
        .value(QLatin1String("powerLineFrequency"))
        .toInt();
}

} // namespace

TEST(PreviewPageOnLan, PlaysTunesAndCancelsOnTheRightCameras)
{
    const QString password = QStringLiteral("Secret-123");
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < 3; ++i) {
            QJsonObject camera = SimLanChild::camera(i, true, password);
            // Web servers moved off port 80 (nothing listens there): every request must follow them.
            camera.insert(QStringLiteral("httpPort"), 8080);
            cameras.append(camera);
        }
        SimLanChild::runInside(SimLanChild::fleet(cameras), 120000);
        return;
    }
    ManualClock clock;
    DiscoveryService service(clock, 0);
    service.setAdapterNames(SimLanChild::adapters());
    IpcMainPanel panel(nullptr, &service);
    service.start();
    auto* preview = qobject_cast<IpcPreviewPanel*>(panel.subPageWidget(IpcMainPanel::PreviewPage));
    ASSERT_NE(preview, nullptr);
    IpcDeviceTable& table = *preview->table();
    ASSERT_TRUE(SimLanChild::waitFor([&] { return table.modelCount() == 3; }, 15000));
    panel.on_userChanged(QStringLiteral("admin"));
    panel.on_passwordChanged(password);
    const auto check = [&](int camera, bool on) {
        table.setRowCheckState(table.rowOfKey(SimLanChild::cameraMac(camera)),
                               on ? Qt::Checked : Qt::Unchecked);
    };
    const auto idle = [&] { return SimLanChild::waitFor([&] { return preview->tuning().isIdle(); }, 20000); };

    // Camera 2 is being upgraded: only the failure, and not a single request reaches it.
    preview->ReturnIsUpgrading(true, {SimLanChild::cameraMac(2)});
    preview->disconnect(preview, &IpcPreviewPanel::checkIsUpgrading, nullptr, nullptr);
    check(2, true);
    preview->OnBtnPlay();
    EXPECT_EQ(logTexts(panel), QStringList{QStringLiteral("Fail to play video.")});
    check(2, false);
    preview->ReturnIsUpgrading(false, {});

    // Play on camera 0, then on camera 1: each is logged in to in turn (the camera library here cannot
    // play yet, so each start ends as a failure, and a failed start keeps no login).
    check(0, true);
    preview->OnBtnPlay();
    check(0, false);
    check(1, true);
    preview->OnBtnPlay();
    QHash<QString, QJsonObject> devices = SimLanChild::devices();
    EXPECT_EQ(received(devices.value(SimLanChild::cameraMac(0)), QStringLiteral("get.device.info")), 1);
    EXPECT_EQ(received(devices.value(SimLanChild::cameraMac(1)), QStringLiteral("get.device.info")), 1);
    EXPECT_TRUE(
        devices.value(SimLanChild::cameraMac(2)).value(QLatin1String("httpReceived")).toArray().isEmpty());

    // Camera 1 gets brightness 20 and keeps it (Save); then both cameras get 77 live.
    auto* number = preview->imagePage()->findChildren<QSpinBox*>().at(0);
    number->setValue(20);
    ASSERT_TRUE(idle());
    preview->OnBtnSave();
    ASSERT_TRUE(idle());
    EXPECT_EQ(logTexts(panel).last(),
              QStringLiteral("[%1] [198.18.0.101] Set image configuration successfully.")
                  .arg(SimLanChild::cameraMac(1)));
    check(0, true);
    number->setValue(77);
    // The power-line frequency travels over the web interface, on the camera's own port.
    preview->loadCamera(SimLanChild::cameraMac(0));
    ASSERT_TRUE(idle());
    auto* powerLine = preview->displayPage()->findChild<QComboBox*>(QStringLiteral("powerLineFrequency"));
    ASSERT_TRUE(powerLine->isEnabled());
    const int sixty = powerLine->findData(60);
    powerLine->setCurrentIndex(sixty);
    emit powerLine->activated(sixty);
    ASSERT_TRUE(idle());
    devices = SimLanChild::devices();
    for (int camera : {0, 1}) {
        const QJsonObject device = devices.value(SimLanChild::cameraMac(camera));
        EXPECT_EQ(brightness(device), 77) << camera;
        EXPECT_EQ(powerLineFrequency(device), 60) << camera;
    }
    EXPECT_EQ(brightness(devices.value(SimLanChild::cameraMac(2))), 50) << "not checked, not changed";

    preview->OnBtnCancel();
    ASSERT_TRUE(idle());
    SimLanChild::waitFor([&] { return logTexts(panel).last().startsWith(QLatin1String("Cancel")); }, 5000);
    EXPECT_EQ(logTexts(panel).last(), QStringLiteral("Cancel out of the changes successfully."));
    devices = SimLanChild::devices();
    EXPECT_EQ(brightness(devices.value(SimLanChild::cameraMac(0))), 50);
    EXPECT_EQ(brightness(devices.value(SimLanChild::cameraMac(1))), 20) << "its own value, not camera 0's";
    for (int camera : {0, 1})
        EXPECT_EQ(powerLineFrequency(devices.value(SimLanChild::cameraMac(camera))), 50) << camera;
}
