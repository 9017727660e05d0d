// The camera settings page driven like a user would, against simulated cameras: click a camera, edit
// its main stream, save the video page to the checked cameras, and read the results.
#include "PanelLog.h"
#include "SimLanChild.h"
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcMainPanel.h"
#include "ipc/ui/IpcSettingPanel.h"
#include "ipc/ui/IpcSettingUser.h"
#include "ipc/ui/IpcSettingVideo.h"
#include "widgets/ui/OperationLogView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Picks the entry whose visible text matches and then emits activated() by hand. This runs the
// same handlers a user's click would, because setCurrentIndex() alone never emits activated(). A
// text that is not found fails the test and returns from this helper only, so the combo is left
// unchanged and the caller carries on.
void choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The camera page over discovery on the simulated LAN, with its settings page.
struct SettingLan
{
    // The service gets the simulated adapter names before start(), and the panel is built on the
    // service before discovery begins. The settings page is looked up with qobject_cast, so it is
    // null if that sub-page is not an IpcSettingPanel; each test asserts this.
    SettingLan()
    {
        service.setAdapterNames(SimLanChild::adapters());
        panel = std::make_unique<IpcMainPanel>(nullptr, &service);
        service.start();
        settings = qobject_cast<IpcSettingPanel*>(panel->subPageWidget(IpcMainPanel::SettingPage));
    }

    // Members are built in declaration order, so the clock must stay above the service that takes
    // it by reference. The panel is declared after the service, so it is destroyed before the
    // service.
    ManualClock clock;
    DiscoveryService service{clock, 0};
    std::unique_ptr<IpcMainPanel> panel;
    // Borrowed from the panel and never deleted here; it is valid only while panel lives.
    IpcSettingPanel* settings = nullptr;
};

} // namespace

TEST(SettingPageOnLan, SavesTheVideoPageToTheCheckedCameras)
{
    const QString password = QStringLiteral("Secret-123");
    // Outside the simulated LAN, the test only describes the fleet and hands it to runInside()
    // with a 120 s limit. Every check below runs only when SimLanChild::inside() is true.
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < 4; ++i) {
            QJsonObject camera = SimLanChild::camera(i, true, password);
            camera.insert(QStringLiteral("interfaceVersion"), QStringLiteral("2.4.02"));
            // Only camera 3 is given failRead, so it is the one camera whose save later logs a
            // failure and keeps H.264.
            camera.insert(QStringLiteral("http"),
                          i == 3 ? QJsonObject{{QStringLiteral("failRead"), true}} : QJsonObject{});
            cameras.append(camera);
        }
        SimLanChild::runInside(SimLanChild::fleet(cameras), 120000);
        return;
    }
    SettingLan lan;
    IpcMainPanel& panel = *lan.panel;
    IpcSettingPanel* settings = lan.settings;
    ASSERT_NE(settings, nullptr);
    IpcDeviceTable& table = *settings->table();
    // Nothing is clicked until all four cameras are in the table, with up to 15 s allowed.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return table.modelCount() == 4; }, 15000));
    // The user is set but the password is not, so the next save must be refused before any camera
    // is contacted.
    panel.on_userChanged(QStringLiteral("admin"));

    // Without a password nothing is asked of any camera.
    table.setRowCheckState(table.rowOfKey(SimLanChild::cameraMac(1)), Qt::Checked);
    settings->saveParameter();
    // value(0) gives an empty string rather than failing when the log is empty.
    EXPECT_EQ(logTexts(panel).value(0), QStringLiteral("Password can not be empty!"));
    EXPECT_FALSE(settings->isBusy());

    panel.on_passwordChanged(password);
    // The spy is created before loadCamera() so that a loadFinished emitted during the load is not
    // missed.
    QSignalSpy loaded(settings, &IpcSettingPanel::loadFinished);
    QStringList raised;
    // Each connected signal appends its name to raised every time it fires, which gives the order
    // in which the pages were told about the camera.
    const auto record = [&](auto signal, const char* name) {
        QObject::connect(settings, signal, [&raised, name] { raised << QLatin1String(name); });
    };
    record(&IpcSettingPanel::signalForSetAudioEnable, "AudioEnable");
    record(&IpcSettingPanel::signalForSetAudioInfo, "AudioInfo");
    record(&IpcSettingPanel::signalForsetIpcDeviceName, "DeviceName");
    record(&IpcSettingPanel::signalForsetIpcTime, "Time");
    record(&IpcSettingPanel::signalForsetIpcPort, "Port");
    record(&IpcSettingPanel::signalForsetIpcDDns, "DDns");
    record(&IpcSettingPanel::signalForsetUpnpChecked, "UpnpChecked");
    record(&IpcSettingPanel::signalForsetUpnpMapping, "UpnpMapping");
    record(&IpcSettingPanel::signalForsetDHCPChecked, "DHCPChecked");
    record(&IpcSettingPanel::signalForInitFisheyePage, "FisheyePage");
    record(&IpcSettingPanel::signalForInitMainStream, "MainStream");
    record(&IpcSettingPanel::signalForInitSubStream, "SubStream");
    record(&IpcSettingPanel::signalForInitThirdStream, "ThirdStream");
    record(&IpcSettingPanel::signalForInitOsdInfo, "OsdInfo");
    record(&IpcSettingPanel::signalForInitUserSqa, "UserSqa");
    record(&IpcSettingPanel::setClickFinish, "ClickFinish");
    // Camera 0 is loaded by clicking but is never checked; only camera 1 is checked so far.
    settings->loadCamera(SimLanChild::cameraMac(0));
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !loaded.isEmpty(); }, 20000));
    EXPECT_TRUE(loaded.first().first().toBool());
    // The pages hear of the camera in the order it is read; a camera that is not fisheye has no fisheye
    // page.
    EXPECT_EQ(raised, (QStringList{"AudioEnable", "AudioInfo", "DeviceName", "Time", "Port", "DDns",
                                   "UpnpChecked", "UpnpMapping", "DHCPChecked", "MainStream", "SubStream",
                                   "ThirdStream", "OsdInfo", "UserSqa", "ClickFinish"}));
    IpcSettingVideo& video = *settings->videoPage();
    // One change entry per stream: main, sub and third. The first one is the main stream, read
    // from camera 0 as 1920 wide at 4096.
    ASSERT_EQ(video.changes().size(), 3);
    EXPECT_EQ(video.changes().first().width.value_or(0), 1920);
    EXPECT_EQ(video.changes().first().bitrate.value_or(0), 4096);

    // The indices depend on the order findChildren() returns the page's combo boxes in. A combo
    // added ahead of these shifts which box is the codec and which is the size.
    auto* codec = video.findChildren<QComboBox*>().at(0);
    auto* size = video.findChildren<QComboBox*>().at(2);
    choose(codec, QStringLiteral("H.265"));
    choose(size, QStringLiteral("4K(3840*2160)"));
    // The page recomputes the main stream's bitrate after the edits: from 4096 at 1920 wide to
    // 8192 at H.265 and 4K.
    EXPECT_EQ(video.changes().first().bitrate.value_or(0), 8192);

    // The advance tab saves nothing.
    settings->tabs()->setCurrentIndex(IpcSettingPanel::AdvanceTab);
    // The log size is taken here so the next check can prove that saving on the Advance tab adds
    // no line.
    const int logged = int(logTexts(panel).size());
    settings->saveParameter();
    EXPECT_FALSE(settings->isBusy());
    EXPECT_EQ(logTexts(panel).size(), logged);

    settings->tabs()->setCurrentIndex(IpcSettingPanel::VideoTab);
    // Together with camera 1 from earlier, cameras 1 to 3 are now checked, while camera 0 stays
    // unchecked.
    for (int i = 2; i < 4; ++i)
        table.setRowCheckState(table.rowOfKey(SimLanChild::cameraMac(i)), Qt::Checked);
    settings->saveParameter();
    // Busy right after the call shows the save runs asynchronously; the wait below allows up to 30
    // s for it to end.
    EXPECT_TRUE(settings->isBusy());
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !settings->isBusy(); }, 30000));
    const QStringList log = logTexts(panel);
    // Camera i is expected at 198.18.0.(100+i), so cameras 1 and 2 log from .101 and .102.
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(log.contains(QStringLiteral("[%1] [198.18.0.%2] Set video parameters successfully.")
                                     .arg(SimLanChild::cameraMac(i))
                                     .arg(100 + i)))
            << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("[%1] [198.18.0.103] Fail to set video parameters.").arg(SimLanChild::cameraMac(3))));
    EXPECT_EQ(table.resultOf(SimLanChild::cameraMac(3)), RowResult::Failed);
    EXPECT_EQ(table.resultOf(SimLanChild::cameraMac(1)), RowResult::Succeeded);

    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    // The first entry of the camera's httpSettings video array is its main stream. A missing key
    // yields an empty object, so the checks fail instead of crashing.
    const auto mainOf = [&](int i) {
        return devices.value(SimLanChild::cameraMac(i))
            .value(QLatin1String("httpSettings"))
            .toObject()
            .value(QLatin1String("video"))
            .toArray()
            .at(0)
            .toObject();
    };
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(mainOf(i).value(QLatin1String("codec")).toString(), QStringLiteral("H.265")) << i;
        EXPECT_EQ(mainOf(i).value(QLatin1String("width")).toInt(), 3840) << i;
        EXPECT_EQ(mainOf(i).value(QLatin1String("bitrate")).toInt(), 8192) << i;
    }
    // Camera 0 keeps 1920 because edits go only to checked rows, not to the camera that was
    // clicked.
    EXPECT_EQ(mainOf(0).value(QLatin1String("width")).toInt(), 1920) << "the clicked camera was not checked";
    EXPECT_EQ(mainOf(3).value(QLatin1String("codec")).toString(), QStringLiteral("H.264"));
}

// The User page gives the checked cameras its security questions, "IpcSetSQA/MAXCOUNT" cameras at a
// time, and refuses a form with an empty answer before any camera is asked.
TEST(SettingPageOnLan, SetsTheSecurityQuestionsInBatches)
{
    const QString password = QStringLiteral("Secret-123");
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < 3; ++i)
            cameras.append(SimLanChild::camera(i, true, password));
        SimLanChild::runInside(SimLanChild::fleet(cameras), 120000);
        return;
    }
    // The batch size of 2 is on disk before any part of the page or service is created. With three
    // cameras that gives batches of 2 and 1.
    ASSERT_TRUE(TestSupport::writeFile(qEnvironmentVariable("KESTRIX_HOME") + QStringLiteral("/config.cfg"),
                                       "[IpcSetSQA]\nMAXCOUNT=2\n"));
    SettingLan lan;
    IpcMainPanel& panel = *lan.panel;
    IpcSettingPanel* settings = lan.settings;
    ASSERT_NE(settings, nullptr);
    IpcDeviceTable& table = *settings->table();
    ASSERT_TRUE(SimLanChild::waitFor([&] { return table.modelCount() == 3; }, 15000));
    panel.on_userChanged(QStringLiteral("admin"));
    panel.on_passwordChanged(password);
    // All three rows are checked, so every camera is in the save.
    table.onSelectAllCheckBoxClicked(true);
    settings->tabs()->setCurrentIndex(IpcSettingPanel::UserTab);
    IpcSettingUser& user = *settings->userPage();
    // Question 2 is switched to a custom text. Answers 1 and 2 are filled while answer 3 stays
    // empty, so the first save must be refused.
    choose(user.findChild<QComboBox*>(QStringLiteral("question2_comboBox")),
           QStringLiteral("Customized Question"));
    user.findChild<QComboBox*>(QStringLiteral("question2_comboBox"))
        ->setEditText(QStringLiteral("First school?"));
    user.findChild<QLineEdit*>(QStringLiteral("answer1_lineEdit"))->setText(QStringLiteral("Alan"));
    user.findChild<QLineEdit*>(QStringLiteral("answer2_lineEdit"))->setText(QStringLiteral("Elm Street"));
    settings->saveParameter();
    EXPECT_EQ(logTexts(panel).last(), QStringLiteral("Security Answers cannot be empty."));
    EXPECT_FALSE(settings->isBusy());

    user.findChild<QLineEdit*>(QStringLiteral("answer3_lineEdit"))->setText(QStringLiteral("7"));
    // sig_setSQADone fires once per batch, and its first argument maps each camera in that batch
    // to a result. Three cameras at MAXCOUNT 2 give two emissions, the first carrying 2 entries.
    QSignalSpy batches(&settings->questionRun(), &IpcActivationRun::sig_setSQADone);
    settings->saveParameter();
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !settings->isBusy(); }, 60000));
    ASSERT_EQ(batches.size(), 2);
    using Results = QMap<QString, int>;
    EXPECT_EQ(batches[0][0].value<Results>().size(), 2);
    EXPECT_EQ(logTexts(panel).last(), QStringLiteral("Total SQA: 3   Success: 3  Fail: 0"));
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    for (int i = 0; i < 3; ++i) {
        const QJsonArray questions =
            devices.value(SimLanChild::cameraMac(i)).value(QLatin1String("questions")).toArray();
        // Each camera stores all three questions. Index 1 holds the custom question with its
        // answer, and index 2 holds the third answer.
        ASSERT_EQ(questions.size(), 3) << i;
        EXPECT_EQ(questions[1].toObject().value(QLatin1String("question")).toString(),
                  QStringLiteral("First school?"));
        EXPECT_EQ(questions[1].toObject().value(QLatin1String("answer")).toString(),
                  QStringLiteral("Elm Street"));
        EXPECT_EQ(questions[2].toObject().value(QLatin1String("answer")).toString(), QStringLiteral("7"));
        EXPECT_EQ(table.resultOf(SimLanChild::cameraMac(i)), RowResult::Succeeded) << i;
    }
}
