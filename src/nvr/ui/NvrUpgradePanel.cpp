/*
 * The recorder upgrade page: it keeps the listed recorders by normalized MAC beside a DeviceTable
 * keyed on the same MAC, and pairs a firmware path (typed, chosen in a dialog, or downloaded and
 * unpacked from a ".zip") with the archive it came from. The upgrade button checks the inputs
 * through NvrUpgradeInputs, asks for confirmation, turns the checked rows into UpgradeParam
 * entries and emits upgradeBatch, which is connected to nvrUpgradeBatch; that slot starts m_run.
 * The run's signals then update each row's result and the log, and its finished signal re-enables
 * the controls. Reboot and reset only confirm and emit signals for others to carry out.
 */
#include "nvr/ui/NvrUpgradePanel.h"

#include "base/Language.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/records/ZvMac.h"
#include "nvr/ui/NvrFirmwareDlg.h"
#include "nvr/ui/NvrTableColumn.h"
#include "nvr/upgrade/NvrFirmwareArchive.h"
#include "nvr/upgrade/NvrUpgradeInputs.h"
#include "nvr/upgrade/NvrUpgradeSettings.h"
#include "sdk/ZvNvrSdk.h"
#include "widgets/ui/DeviceTable.h"
#include "widgets/ui/NamedWidget.h"
#include "widgets/ui/OperationLogView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Column positions in the upgrade table; the order must match the list in upgradeLayout(), because
// rowOf() and the layout's key, address and port fields use these values as cell indexes.
enum Column
{
    CheckColumn,
    NumberColumn,
    NameColumn,
    StatusColumn,
    MacColumn,
    AddressColumn,
    PortColumn,
    HttpPortColumn,
    MaskColumn,
    GatewayColumn,
    ModelColumn,
    VersionColumn,
    UptimeColumn,
    WebColumn,
    ResultColumn,
    OrderColumn
};

// Describes the upgrade table: one column per Column value in the same order, with the MAC as the
// key, so checkedKeys() and markResult() work with MACs.
DeviceTableLayout upgradeLayout()
{
    using Kind = DeviceColumn::Kind;
    DeviceTableLayout layout;
    layout.logTag = QStringLiteral("[NVR UPGRADE]");
    layout.columns = {nvrTableColumn(Kind::Check, 0, "", "", 30),
                      nvrTableColumn(Kind::Number, 20065, "No.", "000", 40),
                      nvrTableColumn(Kind::Text, 20000, "Device Name", "Recorder-Lobby-01"),
                      nvrTableColumn(Kind::Text, 20008, "Status", "Inactive"),
                      nvrTableColumn(Kind::Text, 20001, "MAC", "AA:BB:CC:00:11:22"),
                      nvrTableColumn(Kind::Text, 20002, "IP", "198.18.255.255"),
                      nvrTableColumn(Kind::Text, 20003, "Port", "65535"),
                      nvrTableColumn(Kind::Text, 20004, "Http Port", "65535"),
                      nvrTableColumn(Kind::Text, 20005, "Netmask", "255.255.255.255"),
                      nvrTableColumn(Kind::Text, 20009, "Gateway", "198.18.255.255"),
                      nvrTableColumn(Kind::Text, 20006, "Model", "KX-N1608-P"),
                      nvrTableColumn(Kind::Text, 20007, "Version", "72.0.3 build 240101"),
                      nvrTableColumn(Kind::Text, 20010, "Run-up Time", "0d 00:00:00"),
                      nvrTableColumn(Kind::WebPage, 63039, "Webpage", "", 56),
                      nvrTableColumn(Kind::Result, 990834, "Result", "100% (268435456 / 268435456)", 120),
                      nvrTableColumn(Kind::Order, 0, "", "", 0)};
    // The MAC column is the key, so rows are told apart by MAC and the result updates below find
    // them by MAC.
    layout.keyColumn = MacColumn;
    layout.addressColumn = AddressColumn;
    // The table's port column is the HTTP port column; it is the same port that goes into each
    // UpgradeParam.
    layout.portColumn = HttpPortColumn;
    // Progress and results beside the address, where they stay in view on narrow windows.
    layout.resultShownAfter = AddressColumn;
    return layout;
}

// Builds a table row by telling nvrRow() where each value goes; count is OrderColumn + 1, that is
// 16 cells, so every Column index has a cell.
DeviceRow rowOf(const ZvNvrCtrl& nvr)
{
    NvrRowColumns columns;
    columns.count = OrderColumn + 1;
    columns.name = NameColumn;
    columns.mac = MacColumn;
    columns.address = AddressColumn;
    columns.port = PortColumn;
    columns.httpPort = HttpPortColumn;
    columns.netmask = MaskColumn;
    columns.gateway = GatewayColumn;
    columns.model = ModelColumn;
    columns.version = VersionColumn;
    columns.uptime = UptimeColumn;
    DeviceRow row = nvrRow(nvr, columns);
    // The status cell comes from activeStatus(): 0 shows "Inactive", and any other value shows
    // "Active".
    row.cells[StatusColumn].text = nvr.activeStatus() == 0 ? langText(991037, QStringLiteral("Inactive"))
                                                           : langText(991038, QStringLiteral("Active"));
    return row;
}

} // namespace

// The asker and the chooser are held as replaceable functions, so setAsker() and
// setChooserOpener() can swap the modal dialogs for tests; every ask() and on_openButton_clicked()
// call goes through them.
NvrUpgradePanel::NvrUpgradePanel(std::function<NvrLogin()> login, QWidget* parent)
    : QWidget(parent), m_login(std::move(login))
{
    setObjectName(QStringLiteral("pageNvrUpgrade"));
    // The default asker runs a modal MessageTipBox and passes it whether the kind is Question; the
    // answer is true only when the box is accepted.
    m_ask = [this](MessageTipBox::Kind kind, const QString& title, const QString& text) {
        MessageTipBox box(kind, title, text, kind == MessageTipBox::Kind::Question, this);
        return box.exec() == QDialog::Accepted;
    };
    // The chooser opens at the saved firmware folder; when it reports a file, the image path and
    // its archive are taken over and the dialog is closed as accepted.
    m_openChooser = [this] {
        NvrFirmwareDlg dialog(NvrUpgradeSettings::firmwareFolder(), this);
        connect(&dialog, &NvrFirmwareDlg::sig_getBrowseFile, this,
                [this, &dialog](const QString& image, const QString& archive) {
                    slot_setBrowseFile(image, archive);
                    dialog.accept();
                });
        dialog.exec();
    };
    buildForm();
    // A batch always goes through the upgradeBatch signal to nvrUpgradeBatch, so anything else
    // connected to upgradeBatch sees the same parameters.
    connect(this, &NvrUpgradePanel::upgradeBatch, this, &NvrUpgradePanel::nvrUpgradeBatch);
    connect(&m_run, &NvrUpgradeRun::recorderStarted, this,
            [this](int, const QString& text) { m_log->appendLog(text, false, QString(), true); });
    // The row's text is built from the progress. For example, sent 134217728 of total 268435456
    // gives "50% (134217728 / 268435456)". A total of 0 shows 0% and avoids a division by zero.
    // The index picks the recorder's MAC from the run's parameter list.
    connect(&m_run, &NvrUpgradeRun::recorderProgress, this, [this](int index, qint64 sent, qint64 total) {
        const qint64 percent = total > 0 ? sent * 100 / total : 0;
        m_table->markResult(m_run.params().at(index).mac, RowResult::Pending,
                            QStringLiteral("%1% (%2 / %3)").arg(percent).arg(sent).arg(total));
    });
    connect(&m_run, &NvrUpgradeRun::recorderFinished, this, &NvrUpgradePanel::onRecorderFinished);
    // The controls are re-enabled before the summary is shown. Any failure makes it an error box.
    // With the default modal asker, nvrUpgradeFinished is emitted only after the box closes.
    connect(&m_run, &NvrUpgradeRun::finished, this,
            [this](const QString& title, const QString& summary, int, int, int fail) {
                setRunning(false);
                ask(fail > 0 ? MessageTipBox::Kind::Error : MessageTipBox::Kind::Info,
                    title + QLatin1Char('\n') + summary);
                emit nvrUpgradeFinished();
            });
    // Sets every widget text once, after buildForm() has created them.
    retranslate();
}

NvrUpgradePanel::~NvrUpgradePanel() = default;

// Creates the widgets and lays out the file row, the options and buttons row and the table above
// the log, in a vertical splitter that gives them space 3:1.
void NvrUpgradePanel::buildForm()
{
    m_pathLabel = new QLabel(this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("filePathLineEdit"));
    m_open = namedWidget<QPushButton>(this, "openButton");
    m_online = namedWidget<QPushButton>(this, "firmwareOnlineButton");
    m_restoreAfter = namedWidget<QCheckBox>(this, "restoreCheckBox");
    m_keepIp = namedWidget<QCheckBox>(this, "keepIpCheckBox");
    m_keepUser = namedWidget<QCheckBox>(this, "keepUserCheckBox");
    m_upgrade = namedWidget<QPushButton>(this, "upgradeButton");
    m_reboot = namedWidget<QPushButton>(this, "rebootButton");
    m_reset = namedWidget<QPushButton>(this, "resetButton");
    m_table = new DeviceTable(upgradeLayout(), this);
    m_log = new OperationLogView(QStringLiteral("NVR"), this);

    connect(m_open, &QPushButton::clicked, this, &NvrUpgradePanel::on_openButton_clicked);
    connect(m_online, &QPushButton::clicked, this, &NvrUpgradePanel::firmwareCatalogueRequested);
    connect(m_upgrade, &QPushButton::clicked, this, [this] { on_upgradeButton_clicked(false); });
    connect(m_reboot, &QPushButton::clicked, this, &NvrUpgradePanel::on_rebootButton_clicked);
    connect(m_reset, &QPushButton::clicked, this, &NvrUpgradePanel::on_resetButton_clicked);
    // textEdited fires only for typing, not for setText(), so a path set by slot_setBrowseFile()
    // keeps its archive, and a typed path drops it.
    connect(m_path, &QLineEdit::textEdited, this, &NvrUpgradePanel::onFilePathTextChanged);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pathLabel);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_open);
    fileRow->addWidget(m_online);
    fileRow->addWidget(m_upgrade);
    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(m_restoreAfter);
    actionRow->addWidget(m_keepIp);
    actionRow->addWidget(m_keepUser);
    actionRow->addStretch();
    actionRow->addWidget(m_reboot);
    actionRow->addWidget(m_reset);
    auto* top = new QWidget(this);
    auto* topBox = new QVBoxLayout(top);
    topBox->setContentsMargins(0, 0, 0, 0);
    topBox->addLayout(fileRow);
    topBox->addLayout(actionRow);
    topBox->addWidget(m_table, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(m_log);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 8, 12, 0);
    box->addWidget(splitter);
}

// Sets the texts from the language table, falling back to the English given; the table and the log
// translate their own texts.
void NvrUpgradePanel::retranslate()
{
    m_pathLabel->setText(langText(76003, QStringLiteral("File Path:")));
    m_path->setPlaceholderText(langText(112022, QStringLiteral("Please select a firmware file.")));
    m_open->setText(langText(112004, QStringLiteral("Browse")));
    m_online->setText(langText(104009, QStringLiteral("Firmware Online")));
    m_restoreAfter->setText(langText(40020, QStringLiteral("Restore after upgrading")));
    m_keepIp->setText(langText(40021, QStringLiteral("Keep the IP")));
    m_keepUser->setText(langText(40024, QStringLiteral("Keep the User")));
    m_upgrade->setText(langText(112002, QStringLiteral("Upgrade")));
    m_reboot->setText(langText(112000, QStringLiteral("Reboot")));
    m_reset->setText(langText(112001, QStringLiteral("Reset")));
    m_table->retranslate();
    m_log->retranslate();
}

// Titles every message: errors get "Warning" and all other kinds get "NVR Upgrade"; the answer is
// whatever the current asker returns.
bool NvrUpgradePanel::ask(MessageTipBox::Kind kind, const QString& text)
{
    const QString title = kind == MessageTipBox::Kind::Error
                              ? langText(100013, QStringLiteral("Warning"))
                              : langText(991039, QStringLiteral("NVR Upgrade"));
    return m_ask(kind, title, text);
}

// The MAC is normalized before it is stored, so the keys match the table's key column and the
// checkedKeys() lookups in the button handlers. A recorder already held under the same MAC is
// replaced in m_recorders.
void NvrUpgradePanel::insertItem(const ZvNvrCtrl& nvrCtrl)
{
    ZvNvrCtrl nvr = nvrCtrl;
    nvr.setMac(ZvMac::normalized(nvrCtrl.mac()));
    m_recorders.insert(nvr.mac(), nvr);
    m_table->insertRow(rowOf(nvr));
}

// An update takes the same path as an insert, so it replaces the stored recorder and passes a
// fresh row to the table.
void NvrUpgradePanel::updateItem(const ZvNvrCtrl& nvrCtrl)
{
    insertItem(nvrCtrl);
}

// Clears the stored recorders and the table together, so no checked key is left without a recorder
// behind it.
void NvrUpgradePanel::deleteAllItem()
{
    m_recorders.clear();
    m_table->deleteAllItem();
}

void NvrUpgradePanel::searchItem(const QString& text)
{
    m_table->searchItem(text);
}

void NvrUpgradePanel::on_openButton_clicked()
{
    m_openChooser();
}

void NvrUpgradePanel::slot_setBrowseFile(const QString& filename, const QString& archive)
{
    m_path->setText(filename);
    m_archive = archive;
}

// A path not ending in ".zip" (in any case) is used as is, with no archive. A ".zip" is unpacked
// next to itself; if that fails, the error is shown and the path field is left as it was. If it
// succeeds, the image path is shown and the archive is remembered for the family check.
void NvrUpgradePanel::setDownloadedFirmware(const QString& path)
{
    if (!path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        slot_setBrowseFile(path);
        return;
    }
    const NvrFirmwareArchive::Result unpacked = NvrFirmwareArchive::extractImage(path);
    if (unpacked.status != NvrFirmwareArchive::Status::Ok) {
        ask(MessageTipBox::Kind::Error, NvrFirmwareArchive::refusalText(unpacked));
        return;
    }
    slot_setBrowseFile(unpacked.imagePath, path);
}

void NvrUpgradePanel::onFilePathTextChanged(const QString& text)
{
    Q_UNUSED(text)
    // A typed path is judged by its own name: only the chooser unpacks archives.
    m_archive.clear();
}

// Does nothing while a run is active. It reads the checked MACs and the current login, then hands
// the whole choice to NvrUpgradeInputs::firstRefusal(), which includes the versions and addresses
// of the checked recorders, so the first problem found is the one shown. After that come the
// confirmation, an optional disk-format warning, and finally one UpgradeParam per checked MAC.
void NvrUpgradePanel::on_upgradeButton_clicked(bool bSecondUpgrade)
{
    Q_UNUSED(bSecondUpgrade)
    if (m_run.isRunning())
        return;
    const QStringList checked = m_table->checkedKeys();
    const NvrLogin login = m_login();
    NvrUpgradeInputs::Choice choice;
    choice.checked = checked.size();
    choice.user = login.user;
    choice.password = login.password;
    choice.path = m_path->text().trimmed();
    choice.archive = m_archive;
    for (const QString& mac : checked) {
        const ZvNvrCtrl nvr = m_recorders.value(mac);
        choice.checkedVersions << nvr.software();
        choice.checkedAddresses << nvr.ipv4Address();
    }
    const NvrUpgradeInputs::Refusal refusal = NvrUpgradeInputs::firstRefusal(choice);
    if (!refusal.isEmpty()) {
        ask(MessageTipBox::Kind::Error, refusal.text);
        return;
    }
    const QString question =
        langText(112009, QStringLiteral("%1 devices have been selected.")).arg(checked.size()) +
        QLatin1Char('\n') +
        (m_restoreAfter->isChecked()
             ? langText(112016, QStringLiteral("Are you sure to upgrade and reset the selected devices?"))
             : langText(90039, QStringLiteral("Confirm the upgrade for the selected devices?")));
    if (!ask(MessageTipBox::Kind::Question, question))
        return;
    // The firmware family is judged from the archive's name when the image came from one (flagged
    // by true), and otherwise from the typed or chosen path.
    const QString family = m_archive.isEmpty() ? NvrUpgradeInputs::firmwareFamily(choice.path)
                                               : NvrUpgradeInputs::firmwareFamily(m_archive, true);
    if (NvrUpgradeInputs::needsDiskFormat(family) &&
        !ask(
            MessageTipBox::Kind::Question,
            langText(120024, QStringLiteral("All hard disks need to be formatted after upgrading to this new "
                                            "firmware. Still upgrade?"))))
        return;
    // Each parameter takes the recorder's IPv4 address and HTTP port, the shared image path and
    // the three option boxes as they stand at this moment.
    QList<UpgradeParam> params;
    for (const QString& mac : checked) {
        const ZvNvrCtrl nvr = m_recorders.value(mac);
        UpgradeParam param;
        param.address = nvr.ipv4Address();
        param.port = nvr.httpPort();
        param.mac = mac;
        param.operation = UpgradeParam::Firmware;
        param.filePath = choice.path;
        param.restoreAfterUpgrade = m_restoreAfter->isChecked();
        param.keepIp = m_keepIp->isChecked();
        param.keepUser = m_keepUser->isChecked();
        params.append(param);
    }
    emit upgradeBatch(params);
}

// Unless setRecoveryContext() supplied a context, the recovery context is rebuilt for each batch
// from the config and this computer's adapters. The checked rows are reset to Pending with no
// text, the controls are disabled, and then the run starts with a library job built from a fresh
// login and the limit read from the config.
void NvrUpgradePanel::nvrUpgradeBatch(const QList<UpgradeParam>& params)
{
    const QString config = NvrUpgradeSettings::configPath();
    if (!m_ownRecovery)
        m_recovery = NvrUpgradeSettings::recoveryContext(config, ZvspAdapterTable::system());
    Zv_Nvr_Sdk_Init();
    for (const UpgradeParam& param : params)
        m_table->markResult(param.mac, RowResult::Pending, QString());
    setRunning(true);
    m_run.start(params, NvrUpgradeRun::libraryJob(m_login(), m_recovery),
                NvrUpgradeSettings::maxCount(config));
}

void NvrUpgradePanel::onRecorderFinished(const NvrUpgradeLine& line)
{
    for (const QString& step : line.log)
        m_log->appendLog(QStringLiteral("[%1] %2").arg(line.address, step), line.failure, QString(), false);
    m_log->appendLog(
        line.text, line.failure,
        line.showsProgress() ? QStringLiteral("%1 / %2").arg(line.done).arg(line.total) : QString(), true);
    // The row already names the recorder: it shows the message alone.
    const QString prefix = QStringLiteral("[%1] [%2] ").arg(line.address, line.mac);
    m_table->markResult(line.mac, line.failure ? RowResult::Failed : RowResult::Succeeded,
                        line.failure ? line.text.mid(line.text.startsWith(prefix) ? prefix.size() : 0)
                                     : QString());
}

// With nothing checked, an error is shown; otherwise the user confirms and rebootBatch carries the
// checked MACs with 0 as its first argument.
void NvrUpgradePanel::on_rebootButton_clicked()
{
    const QStringList checked = m_table->checkedKeys();
    if (checked.isEmpty()) {
        ask(MessageTipBox::Kind::Error,
            langText(112006, QStringLiteral("Please select one device to REBOOT at least.")));
        return;
    }
    if (ask(MessageTipBox::Kind::Question,
            langText(112009, QStringLiteral("%1 devices have been selected.")).arg(checked.size()) +
                QLatin1Char('\n') +
                langText(90026, QStringLiteral("Are you sure to REBOOT the selected devices?"))))
        emit rebootBatch(0, checked);
}

// Works like reboot: nothing checked gives an error; otherwise, after confirmation, resetBatch
// carries the checked MACs with 0 as its first argument.
void NvrUpgradePanel::on_resetButton_clicked()
{
    const QStringList checked = m_table->checkedKeys();
    if (checked.isEmpty()) {
        ask(MessageTipBox::Kind::Error,
            langText(112010, QStringLiteral("Please select one device to RESET at least.")));
        return;
    }
    if (ask(MessageTipBox::Kind::Question,
            langText(112009, QStringLiteral("%1 devices have been selected.")).arg(checked.size()) +
                QLatin1Char('\n') +
                langText(90027, QStringLiteral("Are you sure to RESET the selected devices?"))))
        emit resetBatch(0, checked);
}

// Enables or disables the path, browse, option, upgrade, reboot and reset controls together; the
// online firmware button and the table stay enabled during a run.
void NvrUpgradePanel::setRunning(bool running)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_path, m_open, m_restoreAfter, m_keepIp,
                                                            m_keepUser, m_upgrade, m_reboot, m_reset})
        control->setEnabled(!running);
}
