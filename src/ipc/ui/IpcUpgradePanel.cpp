/*
 * Drives the camera maintenance page: it checks the inputs, asks for confirmation and hands one
 * run at a time to IpcUpgradeRun, then reflects the run's signals in the device table, the
 * progress bar and the host's log. Each action follows the same path. A button handler refuses
 * while a run is active, collects the checked MACs, asks, and calls startRun. startRun freezes the
 * target list in m_cameras, disables the inputs and starts the run. The run's per-camera signals
 * carry indexes into m_cameras, so that list must stay unchanged until finished arrives.
 * onFinished then re-enables the inputs and shows the summary.
 */
#include "ipc/ui/IpcUpgradePanel.h"

#include "base/Clock.h"
#include "base/Language.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "ipc/FirmwareChoice.h"
#include "ipc/RebootQueue.h"
#include "ipc/UpgradeInputs.h"
#include "ipc/UpgradeSettings.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcPageHost.h"
#include "widgets/ui/NamedWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// m_queue is declared before m_run, so it is already bound when m_run is built with it.
IpcUpgradePanel::IpcUpgradePanel(IpcDeviceLists& lists, IpcPageHost& host, QWidget* parent)
    : QWidget(parent), m_lists(lists), m_host(host), m_queue(RebootQueue::shared()),
      m_run(Clock::system(), m_queue)
{
    setObjectName(QStringLiteral("IpcUpgradePanel"));
    // The default asker shows a modal MessageTipBox and counts only Accepted as yes; setAsker can
    // replace it, for example to answer without a dialog.
    m_ask = [this](MessageTipBox::Kind kind, const QString& title, const QString& text) {
        MessageTipBox box(kind, title, text, kind == MessageTipBox::Kind::Question, this);
        return box.exec() == QDialog::Accepted;
    };
    m_chooseFiles = [this] {
        return QFileDialog::getOpenFileNames(this, langText(112013, QStringLiteral("Open Firmware File")),
                                             QString(), langText(112025, QStringLiteral("All Files(*.*)")));
    };
    // The form must exist before the stored keep-IP and keep-user choices are copied into its
    // check boxes.
    buildForm();
    const UpgradeSettings settings = UpgradeSettings::load();
    m_keepIp->setChecked(settings.keepIp);
    m_keepUser->setChecked(settings.keepUser);

    // Progress is shown as a whole percentage, e.g. 512 of 2048 bytes gives "25% (512 / 2048)"; a
    // total of 0 shows 0% rather than dividing by zero.
    connect(&m_run, &IpcUpgradeRun::cameraProgress, this, [this](int index, qint64 sent, qint64 total) {
        const qint64 percent = total > 0 ? sent * 100 / total : 0;
        m_table->markResult(m_cameras.at(index).mac, RowResult::Pending,
                            QStringLiteral("%1% (%2 / %3)").arg(percent).arg(sent).arg(total));
    });
    connect(&m_run, &IpcUpgradeRun::cameraLine, this, &IpcUpgradePanel::onCameraLine);
    // Each pass restarts the bar at 0 out of that pass's camera count, so a two-pass upgrade fills
    // the bar twice.
    connect(&m_run, &IpcUpgradeRun::passStarted, this, [this](int, int cameras) {
        m_progress->setRange(0, cameras);
        m_progress->setValue(0);
    });
    connect(&m_run, &IpcUpgradeRun::waiting, this, [this](int ms) {
        m_host.writeLog(
            langText(990906, QStringLiteral("Waiting %1 seconds before the second pass.")).arg(ms / 1000),
            false);
    });
    connect(&m_run, &IpcUpgradeRun::finished, this,
            [this](const QString& title, const QString& summary) { onFinished(title, summary); });
    // Every label and button text is set here, since buildForm creates the widgets without text.
    retranslate();
}

IpcUpgradePanel::~IpcUpgradePanel() = default;

void IpcUpgradePanel::buildForm()
{
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("filePathLineEdit"));
    m_browse = namedWidget<QPushButton>(this, "browsePushButton");
    m_firmware = namedWidget<QPushButton>(this, "FirmwarePushButton");
    m_restoreAfter = new QCheckBox(this);
    m_restoreAfter->setObjectName(QStringLiteral("restoreAfterUpgradeCheckBox"));
    m_upgrade = namedWidget<QPushButton>(this, "upgradePushButton");
    m_upgradeTwice = namedWidget<QPushButton>(this, "pushButton_upgradeTwice");
    m_upload = namedWidget<QPushButton>(this, "uploadPushButton");
    m_reboot = namedWidget<QPushButton>(this, "rebootPushButton");
    m_reset = namedWidget<QPushButton>(this, "restorePushButton");
    m_cancel = namedWidget<QPushButton>(this, "cancelPushButton");
    // Cancel is only usable while a run is active; setRunning toggles it.
    m_cancel->setEnabled(false);
    m_keepIp = new QCheckBox(this);
    m_keepIp->setObjectName(QStringLiteral("keepIpCheckBox"));
    m_keepUser = new QCheckBox(this);
    m_keepUser->setObjectName(QStringLiteral("keepUserCheckBox"));
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("filterComboBox"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("upgradeProgressBar"));
    m_progress->setVisible(false);
    m_table = new IpcDeviceTable(IpcDeviceTable::networkPageColumns(), QStringLiteral("UPGRADE"), this);
    // false matches the filter's initial "All cameras" entry (index 0).
    m_table->attach(&m_lists, false);

    connect(m_browse, &QPushButton::clicked, this, &IpcUpgradePanel::on_browsePushButton_clicked);
    connect(m_firmware, &QPushButton::clicked, this, &IpcUpgradePanel::onIpcFirmwareListPushButtonClicked);
    connect(m_filter, QOverload<int>::of(&QComboBox::activated), this,
            &IpcUpgradePanel::on_filterComboBox_activated);
    connect(m_upgrade, &QPushButton::clicked, this, [this] { on_upgradePushButton_clicked(false); });
    connect(m_upgradeTwice, &QPushButton::clicked, this,
            &IpcUpgradePanel::on_pushButton_upgradeTwice_clicked);
    connect(m_upload, &QPushButton::clicked, this, &IpcUpgradePanel::on_uploadPushButton_clicked);
    connect(m_reboot, &QPushButton::clicked, this, &IpcUpgradePanel::on_rebootPushButton_clicked);
    connect(m_reset, &QPushButton::clicked, this, &IpcUpgradePanel::on_restorePushButton_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &IpcUpgradePanel::on_cancelPushButton_clicked);
    connect(m_keepIp, &QCheckBox::clicked, this, &IpcUpgradePanel::onKeepIpClicked);
    connect(m_keepUser, &QCheckBox::clicked, this, &IpcUpgradePanel::onKeepUserClicked);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_browse);
    fileRow->addWidget(m_firmware);
    fileRow->addWidget(m_restoreAfter);
    fileRow->addWidget(m_upgrade);
    fileRow->addWidget(m_upgradeTwice);
    fileRow->addWidget(m_upload);
    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(m_reboot);
    actionRow->addWidget(m_reset);
    actionRow->addWidget(m_keepIp);
    actionRow->addWidget(m_keepUser);
    actionRow->addWidget(m_cancel);
    actionRow->addStretch();
    actionRow->addWidget(m_filter);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 8, 12, 0);
    box->addLayout(fileRow);
    box->addLayout(actionRow);
    box->addWidget(m_progress);
    box->addWidget(m_table, 1);
}

void IpcUpgradePanel::retranslate()
{
    m_path->setPlaceholderText(langText(90014, QStringLiteral("Please select a firmware file.")));
    m_browse->setText(langText(990907, QStringLiteral("Browse")));
    m_firmware->setText(langText(991050, QStringLiteral("Online Firmware")));
    m_restoreAfter->setText(langText(990908, QStringLiteral("Restore after upgrading")));
    m_upgrade->setText(langText(990909, QStringLiteral("Upgrade")));
    m_upgradeTwice->setText(langText(990910, QStringLiteral("Upgrade Twice")));
    m_upload->setText(langText(990911, QStringLiteral("Upload Config")));
    m_reboot->setText(langText(990912, QStringLiteral("Reboot")));
    m_reset->setText(langText(990913, QStringLiteral("Reset")));
    m_keepIp->setText(langText(990914, QStringLiteral("Keep IP")));
    m_keepUser->setText(langText(990915, QStringLiteral("Keep User")));
    m_cancel->setText(langText(990916, QStringLiteral("Cancel")));
    // Clearing the combo would lose the selection, so the index is kept; on the first call the
    // empty combo reports -1, which qMax turns into 0.
    const int filter = m_filter->currentIndex();
    m_filter->clear();
    m_filter->addItem(langText(990917, QStringLiteral("All cameras")));
    m_filter->addItem(langText(991051, QStringLiteral("Activated cameras on this network")));
    m_filter->setCurrentIndex(qMax(0, filter));
    m_table->retranslate();
}

// Error messages get a warning title and everything else a confirm title; the result is true only
// when the box was accepted.
bool IpcUpgradePanel::ask(MessageTipBox::Kind kind, const QString& text)
{
    const QString title = kind == MessageTipBox::Kind::Error ? langText(100013, QStringLiteral("Warning"))
                                                             : langText(990918, QStringLiteral("Confirm"));
    return m_ask(kind, title, text);
}

void IpcUpgradePanel::warn(const QString& text)
{
    ask(MessageTipBox::Kind::Error, text);
}

// MACs that are no longer in the lists are skipped, so the result can be shorter than the input.
QStringList IpcUpgradePanel::addressesOf(const QStringList& macs) const
{
    QStringList addresses;
    for (const QString& mac : macs) {
        if (const ZvIpcInfoEx* camera = m_lists.find(mac))
            addresses.append(camera->ipv4Address());
    }
    return addresses;
}

QStringList IpcUpgradePanel::listedAddresses() const
{
    QStringList addresses;
    for (const ZvIpcInfoEx* camera : m_lists.allItems())
        addresses.append(camera->ipv4Address());
    return addresses;
}

// bSecondUpgrade selects the two-pass kind. The refusal check and the confirmation both happen
// before the empty-selection check, and each of them can end the click.
void IpcUpgradePanel::on_upgradePushButton_clicked(bool bSecondUpgrade)
{
    if (m_run.isRunning())
        return;
    const QStringList checked = m_table->checkedKeys();
    const QString refusal = UpgradeInputs::firstRefusal(m_path->text(), m_host.password(),
                                                        addressesOf(checked), listedAddresses());
    if (!refusal.isEmpty())
        return warn(refusal);
    if (!ask(MessageTipBox::Kind::Question,
             langText(90039, QStringLiteral("Confirm the upgrade for the selected devices?"))))
        return;
    if (checked.isEmpty())
        return warn(langText(112020, QStringLiteral("Please select one device to UPGRADE at least.")));
    // The path field may hold several files joined by ';', and FirmwareChoice::splitPaths turns it
    // into the list of files to send.
    startRun(bSecondUpgrade ? IpcUpgradeRun::Kind::UpgradeTwice : IpcUpgradeRun::Kind::Upgrade, checked,
             FirmwareChoice::splitPaths(m_path->text()));
}

void IpcUpgradePanel::on_pushButton_upgradeTwice_clicked()
{
    // The update-part count is read by each camera's first-pass job, off this thread.
    on_upgradePushButton_clicked(true);
}

void IpcUpgradePanel::on_browsePushButton_clicked()
{
    slot_getOpenFiles(m_chooseFiles());
}

void IpcUpgradePanel::slot_getOpenFiles(const QStringList& filenames)
{
    // An empty list, for example a cancelled dialog, leaves the current path untouched.
    if (!filenames.isEmpty())
        m_path->setText(filenames.join(QLatin1Char(';')));
}

void IpcUpgradePanel::onIpcFirmwareListPushButtonClicked()
{
    emit firmwareCatalogueRequested();
}

void IpcUpgradePanel::slot_setBrowseFile(const QString& filename)
{
    // While a run is active the path field is disabled, so a file picked from the catalogue then
    // is ignored.
    if (!filename.isEmpty() && m_path->isEnabled())
        m_path->setText(filename);
}

void IpcUpgradePanel::on_filterComboBox_activated(int index)
{
    // Index 1 limits the table to activated cameras on this network; any other index shows all of
    // them.
    m_table->reattach(&m_lists, index == 1);
}

void IpcUpgradePanel::on_uploadPushButton_clicked()
{
    if (m_run.isRunning())
        return;
    const QStringList checked = m_table->checkedKeys();
    const QString refusal = UpgradeInputs::firstUploadRefusal(m_path->text(), m_host.password(),
                                                              addressesOf(checked), listedAddresses());
    if (!refusal.isEmpty())
        return warn(refusal);
    if (!ask(MessageTipBox::Kind::Question,
             langText(90083, QStringLiteral("It will restart the devices. Continue?"))))
        return;
    if (checked.isEmpty())
        return warn(langText(90044, QStringLiteral("Please select one device to upload at least.")));
    // A configuration upload sends only the first file of the path field; if the field holds no
    // files, mid yields an empty list.
    startRun(IpcUpgradeRun::Kind::UploadConfig, checked,
             FirmwareChoice::splitPaths(m_path->text()).mid(0, 1));
}

void IpcUpgradePanel::on_rebootPushButton_clicked()
{
    if (m_run.isRunning())
        return;
    const QStringList checked = m_table->checkedKeys();
    if (checked.isEmpty())
        return warn(langText(112006, QStringLiteral("Please select one device to REBOOT at least.")));
    if (ask(MessageTipBox::Kind::Question,
            langText(90026, QStringLiteral("Are you sure to REBOOT the selected devices?"))))
        startRun(IpcUpgradeRun::Kind::Reboot, checked, {});
}

void IpcUpgradePanel::on_restorePushButton_clicked()
{
    if (m_run.isRunning())
        return;
    const QStringList checked = m_table->checkedKeys();
    if (checked.isEmpty())
        return warn(langText(112010, QStringLiteral("Please select one device to RESET at least.")));
    if (ask(MessageTipBox::Kind::Question,
            langText(90027, QStringLiteral("Are you sure to RESET the selected devices?"))))
        startRun(IpcUpgradeRun::Kind::Reset, checked, {});
}

void IpcUpgradePanel::onKeepIpClicked(bool checked)
{
    // The choice is written to the settings file at once, and the next panel reads it back in its
    // constructor.
    UpgradeSettings::storeKeepIp(UpgradeSettings::configPath(), checked);
}

void IpcUpgradePanel::onKeepUserClicked(bool checked)
{
    UpgradeSettings::storeKeepUser(UpgradeSettings::configPath(), checked);
}

void IpcUpgradePanel::on_cancelPushButton_clicked()
{
    // The run decides when to stop; the panel is restored only when finished arrives in
    // onFinished.
    m_run.cancel();
}

void IpcUpgradePanel::startRun(IpcUpgradeRun::Kind kind, const QStringList& macs, const QStringList& files)
{
    // The settings are reloaded for each run, so the stored retry count, the second-pass wait and
    // the HTTPS choice apply as they are at the moment of starting.
    const UpgradeSettings settings = UpgradeSettings::load();
    QStringList missing;
    // The list is fixed now: a re-sorted table or a camera leaving the lists changes nothing below.
    m_cameras =
        UpgradeInputs::targets(m_lists, macs, files, kind == IpcUpgradeRun::Kind::UploadConfig, missing);
    // Each MAC missing from the lists is logged as a failure and marked failed in its row; if
    // every MAC is missing, the function returns before anything is disabled.
    for (const QString& mac : qAsConst(missing)) {
        const QString text = QStringLiteral("[%1] ").arg(mac) +
                             langText(990919, QStringLiteral("The device is no longer in the list."));
        m_host.writeLog(text, true);
        m_table->markResult(mac, RowResult::Failed, text);
    }
    if (m_cameras.isEmpty())
        return;
    IpcUpgradeRun::Request request;
    request.kind = kind;
    request.cameras = m_cameras;
    // The password is passed as UTF-8 bytes.
    request.credentials = {m_host.userName(), m_host.password().toUtf8()};
    request.maxCount = settings.maxCount;
    request.twiceWaitMs = settings.twiceWaitMs;
    request.restore = m_restoreAfter->isChecked();
    request.keepIp = m_keepIp->isChecked();
    request.keepUser = m_keepUser->isChecked();
    request.https = settings.httpsInterface;
    const bool upgrade = kind == IpcUpgradeRun::Kind::Upgrade || kind == IpcUpgradeRun::Kind::UpgradeTwice;
    // Every target row is reset to pending with empty text. For firmware upgrades the preview page
    // is also told about each camera so that any preview of it ends first.
    for (const CameraTarget& camera : qAsConst(m_cameras)) {
        m_table->markResult(camera.mac, RowResult::Pending, QString());
        if (upgrade)
            emit checkIsPreviewing(camera.mac);
    }
    if (upgrade)
        m_host.writeLog(
            langText(82005, QStringLiteral("Please wait a moment util the progress bar disapear.")), false);
    // The inputs are disabled before start, so a finished signal delivered during start would
    // still leave them re-enabled afterwards.
    setRunning(true);
    m_run.start(request);
}

void IpcUpgradePanel::OnCheckIsUpgrading()
{
    // Only firmware upgrades count. The MAC list is the whole frozen target list, including
    // cameras that have already finished.
    const bool upgrading = m_run.isRunning() && (m_run.kind() == IpcUpgradeRun::Kind::Upgrade ||
                                                 m_run.kind() == IpcUpgradeRun::Kind::UpgradeTwice);
    QStringList macs;
    if (upgrading) {
        for (const CameraTarget& camera : qAsConst(m_cameras))
            macs.append(camera.mac);
    }
    emit returnIsUpgrading(upgrading, macs);
}

void IpcUpgradePanel::setRunning(bool running)
{
    // Every input that could start or alter a run is disabled while one is active; only Cancel
    // stays usable.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_path, m_browse, m_firmware, m_restoreAfter, m_upgrade,
                                         m_upgradeTwice, m_upload, m_reboot, m_reset, m_keepIp, m_keepUser})
        control->setEnabled(!running);
    m_cancel->setEnabled(running);
    m_progress->setVisible(running);
}

// index refers to m_cameras as frozen by startRun. The log gets the full line, while the row drops
// the camera's line prefix.
void IpcUpgradePanel::onCameraLine(int index, const QString& text, bool failure, bool interim)
{
    m_host.writeLog(text, failure);
    // The row already names the camera: it shows the message alone.
    const CameraTarget& camera = m_cameras.at(index);
    // A failure marks the row failed; an interim line keeps it pending; any other line marks it
    // succeeded.
    m_table->markResult(camera.mac,
                        failure ? RowResult::Failed : (interim ? RowResult::Pending : RowResult::Succeeded),
                        text.mid(CameraJobs::linePrefix(camera).size()));
    // Only final lines advance the bar, and the value is clamped to the maximum, e.g. a fourth
    // final line in a pass of 3 cameras leaves the bar at 3.
    if (!interim)
        m_progress->setValue(qMin(m_progress->maximum(), m_progress->value() + 1));
}

void IpcUpgradePanel::onFinished(const QString& title, const QString& summary)
{
    setRunning(false);
    m_progress->reset();
    // Reboot and reset write no closing log line; uploads and both upgrade kinds do.
    if (m_run.kind() == IpcUpgradeRun::Kind::UploadConfig)
        m_host.writeLog(langText(82003, QStringLiteral("Uploading operations are all finished.")), false);
    else if (m_run.kind() != IpcUpgradeRun::Kind::Reboot && m_run.kind() != IpcUpgradeRun::Kind::Reset)
        m_host.writeLog(langText(82003, QStringLiteral("Upgrading operations are all finished.")), false);
    // m_ask is called directly so that the run's own title is used instead of the warning or
    // confirm titles of ask.
    m_ask(MessageTipBox::Kind::Info, title, summary);
}
