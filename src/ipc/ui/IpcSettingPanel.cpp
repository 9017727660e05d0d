/*
 * Builds the settings page: eight page buttons over a tab widget with a hidden tab bar, a busy
 * label, and the camera table below. A row click reads every settings page of that camera on a
 * one-thread pool. onLoaded then fills the group pages on the GUI thread and emits one signal for
 * each setting present, so that other widgets can take it. Save on a page writes it to all checked
 * cameras: the user page through the security-question run, the others through IpcSettingsBatch.
 * Either way the table rows are marked pending and then given their result. The busy label stays
 * up while a read, a batch or a question run is in progress.
 */
#include "IpcSettingPanel.h"

#include "IpcDeviceTable.h"
#include "IpcPageHost.h"
#include "IpcSettingGroupPage.h"
#include "IpcSettingUser.h"
#include "IpcSettingVideo.h"
#include "base/Language.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "ipc/ActivationSettings.h"
#include "ipc/settings/InterfaceVersion.h"
#include "ipc/settings/IpcSettingsBatch.h"
#include "ipc/settings/IpcSettingsPages.h"
#include "ipc/settings/IpcVideoWrite.h"
#include "sdk/ZvIpcSdk.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct TabInfo
{
    const char* page; // the page's name in the settings document
    // Default tab and button text, translated by retranslate.
    const char* title;
    // Object name of the tab's button; retranslate also uses it to find the button.
    const char* button;
};

// Indexed by tab number, so the entries must appear in the order of the panel's tab numbers.
constexpr TabInfo kTabs[IpcSettingPanel::TabCount] = {
    {"video", "Video", "pushButton_video"},
    {"audio", "Audio", "pushButton_audio"},
    {"system", "System", "pushButton_system"},
    {"user", "User", "pushButton_user"},
    {"osd", "OSD", "pushButton_osd"},
    {"network", "Network", "pushButton_network"},
    {"fisheye", "Fisheye", "pushButton_fisheye"},
    {"advance", "Advance", "pushButton_advance"},
};

} // namespace

IpcSettingPanel::IpcSettingPanel(DiscoveryService& service, IpcPageHost& host, QWidget* parent)
    : QWidget(parent), m_service(service), m_host(host), m_questions(service)
{
    setObjectName(QStringLiteral("ipcSettingPanel"));
    // Sets the camera library up once for the whole program; a second call keeps what is there.
    Zv_Sdk_Init();
    // One thread runs the reads one at a time, in the order the rows were clicked.
    m_loadPool.setMaxThreadCount(1);
    // Registered so that the queued cameraRead connection can carry the result between threads.
    qRegisterMetaType<IpcCameraJobResult>();
    // Queued, so onLoaded runs on the panel's thread even though cameraRead is emitted from the
    // pool thread.
    connect(this, &IpcSettingPanel::cameraRead, this, &IpcSettingPanel::onLoaded, Qt::QueuedConnection);
    m_batch = new IpcSettingsBatch(this);
    m_table = new IpcDeviceTable(IpcDeviceTable::networkPageColumns(), QStringLiteral("SETTING"), this);
    m_table->attach(service.lists(), false);
    connect(m_table, &DeviceTable::rowClicked, this, [this](const QString& key, int) { loadCamera(key); });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingTabs"));
    m_tabs->tabBar()->hide();
    auto* buttons = new QHBoxLayout;
    // Only the group tabs get an entry. The video, user and advance slots stay null, and every
    // loop over m_groupPages skips them.
    m_groupPages.resize(TabCount);
    for (int tab = 0; tab < TabCount; ++tab) {
        QWidget* page = nullptr;
        if (tab == VideoTab) {
            m_video = new IpcSettingVideo(m_tabs);
            connect(m_video, &IpcSettingVideo::SaveParameters, this, &IpcSettingPanel::saveParameter);
            page = m_video;
        } else if (tab == AdvanceTab) {
            // The advance tab is an empty label and has no save.
            page = new QLabel(m_tabs);
        } else if (tab == UserTab) {
            m_user = new IpcSettingUser(m_tabs);
            connect(m_user, &IpcSettingUser::saveRequested, this, &IpcSettingPanel::saveParameter);
            page = m_user;
        } else {
            m_groupPages[tab] = new IpcSettingGroupPage(QLatin1String(kTabs[tab].page), m_tabs);
            connect(m_groupPages[tab], &IpcSettingGroupPage::saveRequested, this,
                    &IpcSettingPanel::saveParameter);
            page = m_groupPages[tab];
        }
        m_tabs->addTab(page, QString());
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(kTabs[tab].button));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setChecked(tab == VideoTab);
        // Each button shows its own tab. Because the tab bar is hidden, these buttons are the only
        // way to switch pages.
        connect(button, &QPushButton::clicked, m_tabs, [this, tab] { m_tabs->setCurrentIndex(tab); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    m_current = new QLabel(this);
    m_busy = new QLabel(this);
    m_busy->setObjectName(QStringLiteral("settingBusy"));
    m_busy->hide();
    buttons->addWidget(m_current);
    buttons->addWidget(m_busy);

    connect(this, &IpcSettingPanel::savePageVideo, this, [this] { writeCheckedCameras(VideoTab); });
    connect(this, &IpcSettingPanel::savePageAudio, this, [this] { writeCheckedCameras(AudioTab); });
    connect(this, &IpcSettingPanel::savePageSystem, this, [this] { writeCheckedCameras(SystemTab); });
    connect(this, &IpcSettingPanel::savePageUser, this, [this] { writeCheckedCameras(UserTab); });
    connect(this, &IpcSettingPanel::savePageOSD, this, [this] { writeCheckedCameras(OsdTab); });
    connect(this, &IpcSettingPanel::savePageNetwork, this, [this] { writeCheckedCameras(NetworkTab); });
    connect(this, &IpcSettingPanel::savePageFisheye, this, [this] { writeCheckedCameras(FisheyeTab); });
    // row indexes the targets the batch was started with, which are kept in m_writing. That
    // camera's row gets the result, and the line is logged.
    connect(m_batch, &IpcSettingsBatch::cameraFinished, this,
            [this](int row, const IpcCameraJobResult& result) {
                m_table->markResult(m_writing.value(row).mac,
                                    result.ok ? RowResult::Succeeded : RowResult::Failed, result.line);
                m_host.writeLog(result.line, !result.ok);
            });
    // When a batch ends, the busy label stays only if a read is still pending.
    connect(m_batch, &IpcSettingsBatch::finished, this, [this](int, int) { setBusy(m_loading > 0); });
    // Connected after the loop, because the loop creates m_user.
    connect(this, &IpcSettingPanel::signalForInitUserSqa, m_user, &IpcSettingUser::setQuestions);
    connect(&m_questions, &IpcActivationRun::settled, this,
            [this](const QString& mac, bool, int result, const QString&) {
                m_table->markResult(mac, result == IpcActivationRun::Succeeded ? RowResult::Succeeded
                                                                               : RowResult::Failed);
            });
    connect(&m_questions, &IpcActivationRun::log, this,
            [this](const QString& text, bool failure) { m_host.writeLog(text, failure); });
    connect(&m_questions, &IpcActivationRun::keyFailure, this,
            [this](const QString& text) { m_host.writeLog(text, true); });
    connect(&m_questions, &IpcActivationRun::questionsSummary, this,
            [this](const QString& text) { m_host.writeLog(text, false); });
    // After a question run, the busy label follows whatever else is still running.
    connect(&m_questions, &IpcActivationRun::finished, this, [this] { setBusy(isBusy()); });
    // These lambdas take the first five of the signal's seven arguments and use only the record
    // and the model. The stream number is fixed by which signal fires.
    connect(this, &IpcSettingPanel::signalForInitMainStream, m_video,
            [this](const QJsonObject& record, bool, bool, int, const QString& model) {
                m_video->initStream(0, record, model);
            });
    connect(this, &IpcSettingPanel::signalForInitSubStream, m_video,
            [this](const QJsonObject& record, bool, bool, int, const QString& model) {
                m_video->initStream(1, record, model);
            });
    connect(this, &IpcSettingPanel::signalForInitThirdStream, m_video,
            [this](const QJsonObject& record, bool, bool, int, const QString& model) {
                m_video->initStream(2, record, model);
            });

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addLayout(buttons);
    // The pages and the table share the height; the user moves the line between them.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(m_tabs);
    split->addWidget(m_table);
    // The tabs start 420 pixels high and the table 260.
    split->setSizes({420, 260});
    box->addWidget(split, 1);
    retranslate();
}

IpcSettingPanel::~IpcSettingPanel()
{
    // Waits for any running read, whose task uses this panel and emits cameraRead, before the
    // panel is destroyed.
    m_loadPool.waitForDone();
}

bool IpcSettingPanel::isBusy() const
{
    // Busy while any read is outstanding, a write batch is running, or the question run is going.
    return m_loading > 0 || m_batch->isRunning() || m_questions.isRunning();
}

void IpcSettingPanel::retranslate()
{
    // Buttons are found by object name, so each button and its tab get the same title.
    const auto buttons = findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^pushButton_")));
    for (int tab = 0; tab < TabCount; ++tab) {
        // The text ids follow the tab numbers, so the tab order decides which text each tab gets.
        const QString title = langText(990950 + tab, QLatin1String(kTabs[tab].title));
        m_tabs->setTabText(tab, title);
        for (QPushButton* button : buttons) {
            if (button->objectName() == QLatin1String(kTabs[tab].button))
                button->setText(title);
        }
    }
    m_busy->setText(langText(990958, QStringLiteral("Working...")));
    m_video->retranslate();
    m_user->retranslate();
    m_table->retranslate();
}

void IpcSettingPanel::setBusy(bool busy)
{
    m_busy->setVisible(busy);
}

void IpcSettingPanel::loadCamera(const QString& mac)
{
    const ZvIpcInfoEx* camera = m_service.lists()->find(mac);
    if (!camera)
        return;
    const IpcCameraTarget target{camera->mac(), camera->ipv4Address(), camera->httpPort()};
    // Old values are cleared first, so a slow read never shows the previous camera's settings
    // under the new MAC and address.
    m_video->setStreamCount(0);
    for (IpcSettingGroupPage* page : m_groupPages) {
        if (page)
            page->setValues({});
    }
    m_current->setText(QStringLiteral("%1  %2").arg(target.mac, target.address));
    // Counts reads in flight, because clicks made while a read runs are queued on the pool.
    // onLoaded counts back down.
    ++m_loading;
    setBusy(true);
    // The credentials are copied on the GUI thread, and the task captures them by value.
    const QString user = m_host.userName();
    const QString password = m_host.password();
    m_loadPool.start(QRunnable::create([this, target, user, password] {
        QJsonObject pages;
        const IpcCameraJobResult result = IpcSettingsPages::read(target, user, password, pages);
        // QPrivateSignal lets only this class emit the signal. The queued connection carries the
        // result to onLoaded.
        emit cameraRead(result, pages, QPrivateSignal());
    }));
}

void IpcSettingPanel::onLoaded(const IpcCameraJobResult& result, const QJsonObject& pages)
{
    --m_loading;
    // After the count drops, the busy label reflects any other read, batch or question run still
    // going.
    setBusy(isBusy());
    m_host.writeLog(result.line, !result.ok);
    const QJsonArray streams =
        pages.value(QLatin1String("video")).toObject().value(QLatin1String("streams")).toArray();
    // The video page gets as many streams as the read listed, or zero when the video page is
    // missing.
    m_video->setStreamCount(streams.size());
    for (IpcSettingGroupPage* page : m_groupPages) {
        if (page)
            page->setValues(pages.value(page->page()).toObject());
    }
    emitLoadSignals(pages);
    emit setClickFinish(result.ok);
    emit loadFinished(result.ok);
}

void IpcSettingPanel::emitLoadSignals(const QJsonObject& pages)
{
    // Returns an empty object when the page or the member is missing.
    const auto group = [&pages](const char* page, const char* member) {
        return pages.value(QLatin1String(page)).toObject().value(QLatin1String(member)).toObject();
    };
    // A missing key reads as 0.
    const auto number = [](const QJsonObject& record, const char* key) {
        return record.value(QLatin1String(key)).toInt();
    };
    const QJsonObject info = pages.value(QLatin1String("info")).toObject();
    const QString model = info.value(QLatin1String("model")).toString();
    const QString firmware = info.value(QLatin1String("firmware")).toString();
    // True when the camera's interface version reaches the new video interface; the flag is passed
    // with every stream.
    const bool newInterface = InterfaceVersion::atLeast(
        info.value(QLatin1String("interfaceVersion")).toString(), InterfaceVersion::kNewVideoInterface);
    const QJsonObject audio = group("audio", "audio");
    // Audio signals go out only when the audio page holds an audio group. The flag passed with
    // them tells whether the page also has audioOptions.
    if (!audio.isEmpty()) {
        emit signalForSetAudioEnable(m_table->checkedCount(), number(audio, "enabled"));
        emit signalForSetAudioInfo(
            model, pages.value(QLatin1String("audio")).toObject().contains(QLatin1String("audioOptions")),
            audio, group("audio", "audioOptions"));
    }
    // Each system and network signal is sent only when its member exists in the page.
    if (pages.value(QLatin1String("system")).toObject().contains(QLatin1String("deviceName")))
        emit signalForsetIpcDeviceName(group("system", "deviceName").value(QLatin1String("name")).toString());
    if (pages.value(QLatin1String("system")).toObject().contains(QLatin1String("systemDate")))
        emit signalForsetIpcTime(group("system", "systemDate"));
    const QJsonObject network = pages.value(QLatin1String("network")).toObject();
    if (network.contains(QLatin1String("ports")))
        emit signalForsetIpcPort(number(group("network", "ports"), "httpPort"),
                                 number(group("network", "ports"), "rtspPort"));
    if (network.contains(QLatin1String("ddns")))
        emit signalForsetIpcDDns(group("network", "ddns"));
    if (network.contains(QLatin1String("upnp"))) {
        // UPnP enabled is read as a number, with any non-zero value counting as on, while DHCP
        // enabled below is read as a bool.
        emit signalForsetUpnpChecked(number(group("network", "upnp"), "enabled") != 0);
        emit signalForsetUpnpMapping(number(group("network", "upnp"), "mapping"));
    }
    if (network.contains(QLatin1String("dhcp")))
        emit signalForsetDHCPChecked(group("network", "dhcp").value(QLatin1String("enabled")).toBool());
    const QJsonObject fisheye = pages.value(QLatin1String("fisheye")).toObject();
    if (!fisheye.isEmpty()) {
        emit signalForInitFisheyePage(fisheye);
        emit signalForInitFisheyeVideo(fisheye.value(QLatin1String("fisheyeVideo")).toObject());
    }
    const QJsonArray streams =
        pages.value(QLatin1String("video")).toObject().value(QLatin1String("streams")).toArray();
    // The imaging power frequency, or 0 when missing, goes to every stream.
    const int powerFrequency = number(group("imaging", "imagingConfig"), "powerFrequency");
    // The two stream features follow the maker's model list, which this build does not have.
    constexpr bool kLensCorrect = false;
    constexpr bool kReduceStuttering = false;
    using StreamSignal =
        void (IpcSettingPanel::*)(const QJsonObject&, bool, bool, int, const QString&, const QString&, bool);
    const StreamSignal streamSignals[] = {&IpcSettingPanel::signalForInitMainStream,
                                          &IpcSettingPanel::signalForInitSubStream,
                                          &IpcSettingPanel::signalForInitThirdStream};
    // At most three streams get a signal: main, sub and third, in array order. With four streams
    // listed, the fourth is not announced.
    for (int stream = 0; stream < qMin(int(streams.size()), 3); ++stream)
        emit(this->*streamSignals[stream])(streams.at(stream).toObject(), kLensCorrect, kReduceStuttering,
                                           powerFrequency, model, firmware, newInterface);
    if (pages.value(QLatin1String("osd")).toObject().contains(QLatin1String("osd")))
        emit signalForInitOsdInfo(group("osd", "osd"));
    if (pages.value(QLatin1String("user")).toObject().contains(QLatin1String("questions")))
        emit signalForInitUserSqa(
            pages.value(QLatin1String("user")).toObject().value(QLatin1String("questions")).toArray());
}

void IpcSettingPanel::saveParameter()
{
    // Dispatches by the visible tab. The advance tab, or any other index, does nothing.
    switch (m_tabs->currentIndex()) {
    case VideoTab:
        emit savePageVideo();
        break;
    case AudioTab:
        emit savePageAudio();
        break;
    case SystemTab:
        emit savePageSystem();
        break;
    case UserTab:
        emit savePageUser();
        break;
    case OsdTab:
        emit savePageOSD();
        break;
    case NetworkTab:
        emit savePageNetwork();
        break;
    case FisheyeTab:
        emit savePageFisheye();
        break;
    default:
        break;
    }
}

void IpcSettingPanel::writeQuestions(const QStringList& macs)
{
    // A request made while a question run is going is dropped without a log line.
    if (m_questions.isRunning())
        return;
    // The form is checked before any row is marked.
    const PasswordPolicy::QuestionVerdict verdict = m_user->check();
    if (!verdict.ok()) {
        m_host.writeLog(verdict.message, true);
        return;
    }
    PasswordPolicy::Question form[3];
    m_user->questions(form);
    ActivationRequest request;
    request.password = m_host.password();
    for (int i = 0; i < 3; ++i) {
        request.questions[i].type = form[i].type;
        // Question text is sent only for the own-question type. For any other type, only the type
        // and the answer are sent.
        request.questions[i].question =
            form[i].type == ZvspDocuments::kOwnQuestionType ? form[i].question : QString();
        request.questions[i].answer = form[i].answer;
    }
    const ActivationSettings settings = ActivationSettings::load();
    // The batch size and iv are read from the stored activation settings on each call.
    m_questions.setBatchSize(settings.questionsMaxCount);
    m_questions.setIv(settings.iv);
    // Rows are marked pending before the start, but the busy label shows only if the run actually
    // started.
    for (const QString& mac : macs)
        m_table->markResult(mac, RowResult::Pending);
    if (m_questions.startQuestions(macs, request))
        setBusy(true);
}

void IpcSettingPanel::writeCheckedCameras(int tab)
{
    // An empty password stops every save and logs an error line.
    if (m_host.password().isEmpty()) {
        m_host.writeLog(langText(110032, QStringLiteral("Password can not be empty!")), true);
        return;
    }
    QVector<IpcCameraTarget> targets;
    // Checked MACs missing from the device lists are skipped.
    for (const QString& mac : m_table->checkedKeys()) {
        if (const ZvIpcInfoEx* camera = m_service.lists()->find(mac))
            targets.append({camera->mac(), camera->ipv4Address(), camera->httpPort()});
    }
    if (targets.isEmpty()) {
        m_host.writeLog(langText(90010, QStringLiteral("Please select one device.")), true);
        return;
    }
    // The user page goes through the question run rather than through the batch.
    if (tab == UserTab) {
        QStringList macs;
        for (const IpcCameraTarget& target : qAsConst(targets))
            macs.append(target.mac);
        writeQuestions(macs);
        return;
    }
    const QString user = m_host.userName();
    const QString password = m_host.password();
    IpcSettingsBatch::Job job;
    if (tab == VideoTab) {
        // The video job writes the stream changes from the video page. The job captures copies of
        // the credentials and the changes.
        const QVector<VideoStreamChange> changes = m_video->changes();
        job = [user, password, changes](const IpcCameraTarget& target) {
            return IpcVideoWrite::run(target, user, password, changes);
        };
    } else {
        // Other tabs send only their own page, under its page name, with the edited values.
        const QJsonObject pages{{QLatin1String(kTabs[tab].page), m_groupPages[tab]->values()}};
        job = [user, password, pages](const IpcCameraTarget& target) {
            return IpcSettingsPages::write(target, user, password, pages);
        };
    }
    // If the batch does not start, no row is marked and m_writing keeps the previous targets.
    if (!m_batch->start(targets, job))
        return;
    // Kept so that cameraFinished can map its row index back to a MAC.
    m_writing = targets;
    for (const IpcCameraTarget& target : targets)
        m_table->markResult(target.mac, RowResult::Pending);
    setBusy(true);
}
