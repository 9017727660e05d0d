// The preview page against simulated cameras: the picture of the camera each Play asks for, the
// refusal of a camera being upgraded, live changes to the checked cameras, Save, and Cancel giving each
// camera its own values back, read from what the simulator holds.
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
#include "ipc/ui/VideoWidget.h"

#include <QComboBox>
#include <QImage>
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
            // Small pictures: the stream is decoded under the sanitizers.
            camera.insert(QStringLiteral("rtsp"), QJsonObject{{QStringLiteral("mainWidth"), 352},
                                                              {QStringLiteral("mainHeight"), 288}});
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

    // Play on camera 0, Stop, then Play on camera 1: the second stream comes from camera 1.
    check(0, true);
    preview->OnBtnPlay();
    EXPECT_EQ(logTexts(panel).last(), QStringLiteral("Play video successfully."));
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !preview->video()->picture().isEmpty(); }, 20000));
    preview->OnBtnPlay();
    EXPECT_EQ(logTexts(panel).last(), QStringLiteral("Stop video successfully."));
    check(0, false);
    check(1, true);
    preview->OnBtnPlay();
    ASSERT_TRUE(preview->isPlaying());
    QHash<QString, QJsonObject> devices = SimLanChild::devices();
    EXPECT_GE(received(devices.value(SimLanChild::cameraMac(0)), QStringLiteral("get.stream.url")), 1);
    EXPECT_GE(received(devices.value(SimLanChild::cameraMac(1)), QStringLiteral("get.stream.url")), 1);
    EXPECT_TRUE(
        devices.value(SimLanChild::cameraMac(2)).value(QLatin1String("httpReceived")).toArray().isEmpty());

    // The widget shows the simulator's test pattern: seven colour bars across the top two thirds,
    // white first and blue last, each channel 0 or 255 (a quarter of the range either way still tells
    // them apart, and leaves room for the coarse first pictures of a fresh encoder).
    VideoWidget* video = preview->video();
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !video->picture().isEmpty(); }, 20000));
    SimLanChild::waitFor([] { return false; }, 1000); // past the first key frame
    const QImage shown = video->grab().toImage();
    const QColor white = shown.pixelColor(shown.width() / 14, shown.height() / 4);
    const QColor blue = shown.pixelColor(shown.width() * 13 / 14, shown.height() / 4);
    for (const auto& [seen, expected] : {std::pair<QColor, QColor>{white, QColor(255, 255, 255)},
                                         std::pair<QColor, QColor>{blue, QColor(0, 0, 255)}}) {
        EXPECT_NEAR(seen.red(), expected.red(), 64);
        EXPECT_NEAR(seen.green(), expected.green(), 64);
        EXPECT_NEAR(seen.blue(), expected.blue(), 64);
    }
    preview->OnBtnPlay();
    EXPECT_EQ(logTexts(panel).last(), QStringLiteral("Stop video successfully."));
    EXPECT_TRUE(video->picture().isEmpty());
    EXPECT_EQ(video->grab().toImage().pixelColor(1, 1), QColor(45, 45, 45));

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
