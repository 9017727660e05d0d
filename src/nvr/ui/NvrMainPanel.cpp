/*
 * Builds the recorder page: a stack of six sub-pages above an operation log, and one recorder map
 * keyed by normalized MAC. Recorders reported by the discovery service and by the control
 * session's search both pass through addRecorder. addRecorder merges them into the map and fans
 * them out by signal to the control table and to the network, status and upgrade panels. Reboot,
 * reset and set-time batches take the checked MACs, resolve them to IPv4 addresses and hand them
 * to the session. The session's batchLine signals come back to onBatchLine, which marks rows,
 * writes the log and, on the final line, shows a summary box and emits a finish signal. Activation
 * goes through IpcActivationRun, which is built once on first use.
 */
#include "nvr/ui/NvrMainPanel.h"

#include "base/Clock.h"
#include "base/Language.h"
#include "base/PageNames.h"
#include "discovery/DiscoveryService.h"
#include "discovery/records/ZvMac.h"
#include "ipc/IpcActivationRun.h"
#include "ipc/PasswordPolicy.h"
#include "nvr/NvrControlSettings.h"
#include "nvr/raw/NvrRawCodec.h"
#include "nvr/ui/NvrNetworkPanel.h"
#include "nvr/ui/NvrStatusPanel.h"
#include "nvr/ui/NvrTableColumn.h"
#include "nvr/ui/NvrUpgradePanel.h"
#include "widgets/ui/DeviceTable.h"
#include "widgets/ui/MessageTipBox.h"
#include "widgets/ui/OperationLogView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The control page's table: check, number, then the recorder's values; the MAC is the key.
enum Column
{
    CheckColumn,
    NumberColumn,
    NameColumn,
    AddressColumn,
    MacColumn,
    ModelColumn,
    FirmwareColumn,
    PortColumn,
    ResultColumn,
    // OrderColumn is the last column, so OrderColumn + 1 is the column count that rowOf passes to
    // nvrRow.
    OrderColumn
};

// The column list must keep the order of the Column enum, because the key, address and port
// columns are given by enum index.
DeviceTableLayout recorderLayout()
{
    DeviceTableLayout layout;
    layout.logTag = QStringLiteral("[NVR]");
    layout.columns = {nvrTableColumn(DeviceColumn::Kind::Check, 0, "", "", 30),
                      nvrTableColumn(DeviceColumn::Kind::Number, 20065, "No.", "000", 40),
                      nvrTableColumn(DeviceColumn::Kind::Text, 20000, "Device Name", "Recorder-Lobby-01"),
                      nvrTableColumn(DeviceColumn::Kind::Text, 20002, "IP", "198.18.255.255"),
                      nvrTableColumn(DeviceColumn::Kind::Text, 20001, "MAC", "AA:BB:CC:00:11:22"),
                      nvrTableColumn(DeviceColumn::Kind::Text, 20006, "Model", "KX-N1608-P"),
                      nvrTableColumn(DeviceColumn::Kind::Text, 20007, "Version", "V4.2.1 build 230101"),
                      nvrTableColumn(DeviceColumn::Kind::Text, 20003, "Port", "65535"),
                      nvrTableColumn(DeviceColumn::Kind::Result, 990834, "Result", "Failed: timed out", 90),
                      nvrTableColumn(DeviceColumn::Kind::Order, 0, "", "", 0)};
    layout.keyColumn = MacColumn;
    layout.addressColumn = AddressColumn;
    layout.portColumn = PortColumn;
    return layout;
}

// Turns a recorder into a table row, using the enum's column indexes; the row has 10 cells.
DeviceRow rowOf(const ZvNvrCtrl& nvr)
{
    NvrRowColumns columns;
    columns.count = OrderColumn + 1;
    columns.name = NameColumn;
    columns.address = AddressColumn;
    columns.mac = MacColumn;
    columns.model = ModelColumn;
    columns.version = FirmwareColumn;
    columns.port = PortColumn;
    return nvrRow(nvr, columns);
}

} // namespace

NvrMainPanel::NvrMainPanel(QWidget* parent, DiscoveryService* discovery, NvrControlSession* session,
                           const Clock* clock)
    : QWidget(parent), m_session(session), m_discovery(discovery)
{
    setObjectName(QStringLiteral("NvrMainPanel"));
    // Without an injected session, the panel creates its own, owned by m_ownSession; from here on
    // m_session points to whichever session is in use.
    if (!m_session) {
        m_ownSession = std::make_unique<NvrControlSession>(CaptureOpener::promiscuous(),
                                                           ZvspAdapterTable::system(), Clock::system());
        m_ownSession->setDeviceText(NvrControlSettings::deviceText());
        m_session = m_ownSession.get();
    }
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("nvrStackedWidget"));
    m_log = new OperationLogView(QStringLiteral("NVR"), this);
    // A null clock falls back to the system clock.
    m_network = new NvrNetworkPanel(clock ? *clock : Clock::system(), m_stack);
    m_status = new NvrStatusPanel(m_stack);
    // The position in this list is the page index that setCurrentPage takes: 0 network, 1 control,
    // 2 upgrade, 3 status, 4 and 5 placeholders. The build functions must run here, before
    // retranslate, which uses the widgets they create.
    const QList<QWidget*> pages = {m_network,
                                   buildControlPage(),
                                   buildUpgradePage(),
                                   m_status,
                                   placeholderPage("pageNvrOem"),
                                   placeholderPage("pageNvrMacsn")};
    for (int index = 0; index < pages.size(); ++index) {
        m_pages.insert(index, pages[index]);
        m_stack->addWidget(pages[index]);
    }
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_stack);
    splitter->addWidget(m_log);
    // The stack gets three quarters of any extra height and the log one quarter.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(splitter);

    connect(this, &NvrMainPanel::sig_LOG, m_log, &OperationLogView::appendLog);
    // showMessage's refresh flag is ignored, and any nonzero type is shown as a failure.
    connect(this, &NvrMainPanel::showMessage, this,
            [this](const QString& title, bool, int type) { showMessageBox(title, QString(), type != 0); });
    connect(m_session, &NvrControlSession::recorderFound, this, &NvrMainPanel::addRecorder);
    connect(m_session, &NvrControlSession::batchLine, this, &NvrMainPanel::onBatchLine);
    connect(m_session, &NvrControlSession::logMessage, this,
            [this](const QString& text, bool failure) { emit sig_LOG(text, failure, QString(), true); });
    // Each sub-panel is fed by the same insert, update, clear and search signals, so each keeps
    // its own view of the recorders.
    connect(this, &NvrMainPanel::insertNvrItem, m_network, &NvrNetworkPanel::insertItem);
    connect(this, &NvrMainPanel::updateNvrItem, m_network, &NvrNetworkPanel::updateItem);
    connect(this, &NvrMainPanel::deleteAllNvrItem, m_network, &NvrNetworkPanel::deleteAllItem);
    connect(this, &NvrMainPanel::searchNvr, m_network, &NvrNetworkPanel::searchItem);
    connect(this, &NvrMainPanel::nvrModifyFinished, m_network, &NvrNetworkPanel::modifyFinished);
    connect(m_network, &NvrNetworkPanel::modifyBatch, this, &NvrMainPanel::nvrModifyBatch);
    connect(m_network, &NvrNetworkPanel::activateRecorders, this, &NvrMainPanel::activateRecorders);
    connect(m_network, &NvrNetworkPanel::LogMessage, this,
            [this](const QString& text) { emit sig_LOG(text, false, QString(), true); });
    connect(this, &NvrMainPanel::insertNvrItem, m_status, &NvrStatusPanel::insertItem);
    connect(this, &NvrMainPanel::updateNvrItem, m_status, &NvrStatusPanel::updateItem);
    connect(this, &NvrMainPanel::deleteAllNvrItem, m_status, &NvrStatusPanel::deleteAllItem);
    connect(this, &NvrMainPanel::searchNvr, m_status, &NvrStatusPanel::searchItem);
    connect(m_status, &NvrStatusPanel::LogMessage, this,
            [this](const QString& text, bool failure) { emit sig_LOG(text, failure, QString(), true); });
    if (m_discovery)
        connect(m_discovery, &DiscoveryService::nvrFound, this, &NvrMainPanel::addRecorder);
    QString reason;
    // A shared session may already be running, so it is started only if it is not; a failed start
    // is written to the log in red.
    if (!m_session->isStarted() && !m_session->start(&reason))
        emit sig_LOG(reason, true, QString(), true);
    // This pushes the default user "admin" and the empty password to the network and status
    // panels.
    on_userChanged(m_user);
    retranslate();
}

NvrMainPanel::~NvrMainPanel() = default;

QWidget* NvrMainPanel::buildUpgradePage()
{
    // The lambda reads m_user and m_password each time it is called, so the upgrade page sees
    // credential changes without a setter.
    m_upgradePanel = new NvrUpgradePanel([this] { return NvrLogin{m_user, m_password}; }, m_stack);
    connect(this, &NvrMainPanel::insertNvrItem, m_upgradePanel, &NvrUpgradePanel::insertItem);
    connect(this, &NvrMainPanel::updateNvrItem, m_upgradePanel, &NvrUpgradePanel::updateItem);
    connect(this, &NvrMainPanel::deleteAllNvrItem, m_upgradePanel, &NvrUpgradePanel::deleteAllItem);
    connect(this, &NvrMainPanel::searchNvr, m_upgradePanel, &NvrUpgradePanel::searchItem);
    connect(m_upgradePanel, &NvrUpgradePanel::rebootBatch, this, &NvrMainPanel::nvrRebootBatch);
    connect(m_upgradePanel, &NvrUpgradePanel::firmwareCatalogueRequested, this,
            &NvrMainPanel::firmwareCatalogueRequested);
    connect(m_upgradePanel, &NvrUpgradePanel::resetBatch, this, &NvrMainPanel::nvrResetBatch);
    return m_upgradePanel;
}

QWidget* NvrMainPanel::buildControlPage()
{
    auto* page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("pageNvrSetting"));
    m_table = new DeviceTable(recorderLayout(), page);
    m_rebootButton = new QPushButton(page);
    m_resetButton = new QPushButton(page);
    m_timeButton = new QPushButton(page);
    m_rebootButton->setObjectName(QStringLiteral("rebootButton"));
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_timeButton->setObjectName(QStringLiteral("setTimeButton"));
    // Reboot runs without confirmation, while reset first asks.
    connect(m_rebootButton, &QPushButton::clicked, this,
            [this] { nvrRebootBatch(0, m_table->checkedKeys()); });
    connect(m_resetButton, &QPushButton::clicked, this, [this] {
        // When a message sink is set, the question is skipped and the reset runs at once.
        if (m_messageSink ||
            MessageTipBox::question(
                this, m_resetButton->text(),
                langText(990966, QStringLiteral("Reset the checked recorders to their factory "
                                                "settings?"))))
            nvrResetBatch(0, m_table->checkedKeys());
    });
    connect(m_timeButton, &QPushButton::clicked, this, [this] {
        // The time is taken from the local clock at the moment of the click.
        nvrSetSystemTimeBatch(m_table->checkedKeys(),
                              NvrControlSession::systemTime(QDateTime::currentDateTime()));
    });
    connect(this, &NvrMainPanel::searchNvr, m_table, &DeviceTable::searchItem);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 8);
    buttons->addWidget(m_rebootButton);
    buttons->addWidget(m_resetButton);
    buttons->addWidget(m_timeButton);
    buttons->addStretch();
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->addLayout(buttons);
    box->addWidget(m_table);
    return page;
}

QWidget* NvrMainPanel::placeholderPage(const char* objectName)
{
    auto* label = new QLabel(m_stack);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void NvrMainPanel::retranslate()
{
    // Only the pages that are QLabels, the placeholders, get the not-yet text, naming their page
    // by index.
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (auto* label = qobject_cast<QLabel*>(it.value()))
            label->setText(langText(990154, QStringLiteral("The %1 page is not part of this version yet."))
                               .arg(nvrPageName(it.key())));
    }
    m_rebootButton->setText(langText(990967, QStringLiteral("Reboot")));
    m_resetButton->setText(langText(990968, QStringLiteral("Reset")));
    m_timeButton->setText(langText(990969, QStringLiteral("Set Time")));
    m_table->retranslate();
    m_network->retranslate();
    m_status->retranslate();
    m_log->retranslate();
    m_upgradePanel->retranslate();
}

void NvrMainPanel::setCurrentPage(int nIndex)
{
    QWidget* page = m_pages.value(nIndex);
    // An unknown index, or the page already shown, changes nothing; m_currentPage starts at 0,
    // which matches the first page added to the stack.
    if (!page || nIndex == m_currentPage)
        return;
    m_currentPage = nIndex;
    m_stack->setCurrentWidget(page);
}

void NvrMainPanel::on_refresh()
{
    // Results from both searches arrive asynchronously through addRecorder.
    if (m_discovery)
        m_discovery->startNvrSearch();
    if (m_session->isStarted())
        m_session->search();
}

void NvrMainPanel::on_searchTextChanged(const QString& sSearch)
{
    m_search = sSearch;
    // The text reaches the control table and the three panels through searchNvr.
    emit searchNvr(sSearch);
}

void NvrMainPanel::on_passwordChanged(const QString& passwd)
{
    m_password = passwd;
    // The upgrade page is not told here; it reads the credentials through its lambda.
    m_network->setCredentials(m_user, m_password);
    m_status->setCredentials(m_user, m_password);
}

void NvrMainPanel::on_userChanged(const QString& user)
{
    m_user = user;
    m_network->setCredentials(m_user, m_password);
    m_status->setCredentials(m_user, m_password);
}

void NvrMainPanel::addRecorder(const ZvNvrCtrl& found)
{
    ZvNvrCtrl nvr = found;
    // Normalizing the MAC puts reports of the same recorder from discovery and from the control
    // protocol into one entry.
    nvr.setMac(ZvMac::normalized(found.mac()));
    const bool known = m_recorders.contains(nvr.mac());
    // The control protocol's search does not say whether a recorder is activated: discovery does.
    if (nvr.activeStatus() == NvrRaw::kActivationUnknown && known)
        nvr.setActiveStatus(m_recorders.value(nvr.mac()).activeStatus());
    // The new record replaces the old one entirely; only the activation status carried over above
    // survives from the old record.
    m_recorders.insert(nvr.mac(), nvr);
    // A recorder already known updates its row and the panels; a new one inserts a row and is
    // announced with insertNvrItem.
    if (known) {
        m_table->updateRow(rowOf(nvr));
        emit updateNvrItem(nvr);
    } else {
        m_table->insertRow(rowOf(nvr));
        emit insertNvrItem(nvr);
    }
}

void NvrMainPanel::activateRecorders(const QStringList& macs)
{
    const QString title = langText(20048, QStringLiteral("Activate"));
    // The checks run in this order: the discovery service is present, no activation is running, a
    // password was given, and the password passes the strong policy checked against the user name.
    if (!m_discovery) {
        showMessageBox(title,
                       langText(991005, QStringLiteral("Activation needs the device search, which is off.")),
                       true);
        return;
    }
    if (m_activation && m_activation->isRunning()) {
        showMessageBox(title, NvrBatchBook::busyText(), true);
        return;
    }
    const QString password =
        m_activationPrompt
            ? m_activationPrompt()
            : QInputDialog::getText(this, title, langText(991006, QStringLiteral("New password:")),
                                    QLineEdit::Password);
    // An empty password, from a cancelled dialog or an empty entry, ends the request silently.
    if (password.isEmpty())
        return;
    const PasswordPolicy::Verdict verdict =
        PasswordPolicy::checkPassword(password, PasswordPolicy::Strong, m_user);
    if (!verdict.ok()) {
        showMessageBox(title, verdict.message, true);
        return;
    }
    // The activation run is created once and reused for every later request, so these connections
    // are made only once.
    if (!m_activation) {
        m_activation = new IpcActivationRun(*m_discovery, this);
        m_activation->setRecorders(true);
        connect(m_activation, &IpcActivationRun::log, this,
                [this](const QString& text, bool failure) { emit sig_LOG(text, failure, QString(), true); });
        connect(m_activation, &IpcActivationRun::keyFailure, this,
                [this, title](const QString& text) { showMessageBox(title, text, true); });
        connect(m_activation, &IpcActivationRun::settled, this,
                [this](const QString& mac, bool questions, int result, const QString&) {
                    // Only a plain success, with no questions, on a known MAC marks the recorder
                    // as activated (status 1) and updates the panels.
                    if (questions || result != IpcActivationRun::Succeeded || !m_recorders.contains(mac))
                        return;
                    m_recorders[mac].setActiveStatus(1);
                    emit updateNvrItem(m_recorders.value(mac));
                });
        connect(m_activation, &IpcActivationRun::activationSummary, this,
                [this, title](const QString& text, int, int, int failed) {
                    // The summary is shown as a failure when at least one recorder failed.
                    showMessageBox(title, text, failed > 0);
                });
    }
    ActivationRequest request;
    request.password = password;
    m_activation->start(macs, request);
}

void NvrMainPanel::nvrModifyBatch(const QList<ZvNvrCtrl>& nvrs)
{
    // A non-empty return is the session's refusal text; an empty one means the batch started.
    const QString refused = m_session->runModify(nvrs, m_user, m_password);
    if (!refused.isEmpty())
        showMessageBox(NvrBatchBook::summaryTitle(NvrBatchKind::Modify), refused, true);
}

void NvrMainPanel::nvrRebootBatch(int nUdppSearchCnt, const QList<QString>& macs)
{
    // The search count is not used.
    Q_UNUSED(nUdppSearchCnt)
    runBatch(NvrBatchKind::Reboot, macs);
}

void NvrMainPanel::nvrResetBatch(int nUdppSearchCnt, const QList<QString>& macs)
{
    Q_UNUSED(nUdppSearchCnt)
    runBatch(NvrBatchKind::Reset, macs);
}

void NvrMainPanel::nvrSetSystemTimeBatch(const QList<QString>& macs, const NvrSystemTime& time)
{
    runBatch(NvrBatchKind::SetTime, macs, time);
}

void NvrMainPanel::runBatch(NvrBatchKind kind, const QList<QString>& macs, const NvrSystemTime& time)
{
    QList<NvrBatchTarget> targets;
    for (const QString& mac : macs)
        targets.append(NvrBatchTarget{mac, m_recorders.value(ZvMac::normalized(mac)).ipv4Address()});
    // This is empty only when no MACs were passed, for example when nothing is checked.
    if (targets.isEmpty()) {
        showMessageBox(NvrBatchBook::summaryTitle(kind),
                       langText(990970, QStringLiteral("Check the recorders to work on first.")), true);
        return;
    }
    const QString refused = m_session->runBatch(kind, targets, m_user, m_password, time);
    if (!refused.isEmpty()) {
        showMessageBox(NvrBatchBook::summaryTitle(kind), refused, true);
        return;
    }
    for (const NvrBatchTarget& target : qAsConst(targets)) {
        // A row is marked Pending only while the session reports a batch of this kind as running.
        if (m_session->isRunning(kind))
            m_table->markResult(ZvMac::normalized(target.mac), RowResult::Pending);
    }
}

void NvrMainPanel::onBatchLine(const NvrBatchLine& line)
{
    // Modify lines belong to the network panel's table, and every other kind to the control table.
    DeviceTable* table = line.kind == NvrBatchKind::Modify ? m_network->table() : m_table;
    // A failed row shows the line's text; a successful row shows no text.
    table->markResult(line.mac, line.failure ? RowResult::Failed : RowResult::Succeeded,
                      line.failure ? line.text : QString());
    if (line.kind == NvrBatchKind::Modify && !line.failure && m_recorders.contains(line.mac)) {
        // Shown with its old settings until discovery reports it again.
        m_recorders[line.mac].setOperationState(1);
        emit updateNvrItem(m_recorders.value(line.mac));
    }
    // The progress text is added only when the line carries progress.
    emit sig_LOG(line.text, line.failure, line.showsProgress() ? line.progressText() : QString(), true);
    // Lines for single recorders stop here; only the finished line shows the summary and emits a
    // finish signal.
    if (!line.finished)
        return;
    showMessageBox(line.summaryTitle, line.summaryText, line.fail > 0);
    switch (line.kind) {
    case NvrBatchKind::Modify:
        emit nvrModifyFinished();
        break;
    case NvrBatchKind::Reboot:
        emit nvrRebootFinished();
        break;
    case NvrBatchKind::Reset:
        emit nvrResetFinished();
        break;
    case NvrBatchKind::SetTime:
        // Set-time reports success only when no recorder failed.
        emit updateSysTimeDone(line.fail == 0);
        break;
    }
}

void NvrMainPanel::showMessageBox(const QString& title, const QString& text, bool failure)
{
    // A sink, when set, receives every message instead of a modal box.
    if (m_messageSink) {
        m_messageSink(title, text, failure);
        return;
    }
    if (failure)
        MessageTipBox::error(this, title, text);
    else
        MessageTipBox::information(this, title, text);
}

void NvrMainPanel::setUpgradeFirmwareFile(const QString& path)
{
    // The constructor always builds the upgrade panel, so m_upgradePanel is set whenever this slot
    // runs.
    m_upgradePanel->setDownloadedFirmware(path);
}
