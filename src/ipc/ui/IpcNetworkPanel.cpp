/*
 * Runs the network form above the camera table, with three actions on the checked cameras: change
 * their name and network settings, export their rows to CSV, and activate the inactive ones. A
 * modify passes through targetsWhenIdle, NetworkInputRules::check, the AddressPlan build and
 * checks, the user's confirmation and the single-camera shortcuts, and ends in IpcModifyBatch. The
 * batch's deviceAnswered and finished signals then mark rows and end the busy state. Activation
 * opens ActivationDlg; its save starts IpcActivationRun, whose settled results record each
 * camera's new password in m_activatedPasswords for later modifies. The visibility of the progress
 * bar is the busy flag, and every box and the save dialog go through the m_ask and m_choosePath
 * function members.
 */
#include "ipc/ui/IpcNetworkPanel.h"

#include "base/Language.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "ipc/ActivationSettings.h"
#include "ipc/AddressPlan.h"
#include "ipc/CameraListCsv.h"
#include "ipc/IpcModifyRequest.h"
#include "ipc/NetworkInputRules.h"
#include "ipc/PasswordPolicy.h"
#include "ipc/ui/ActivationDlg.h"
#include "ipc/ui/IpcPageHost.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// A box shows at most this many lines of a plan or of its problems and counts the rest.
constexpr int kListedLines = 10;

// Caps a list at kListedLines. For example, 13 problems show the first 10 lines and then "… and 3
// more".
QString listed(const QStringList& lines)
{
    if (lines.size() <= kListedLines)
        return lines.join(QLatin1Char('\n'));
    return (lines.mid(0, kListedLines) +
            QStringList{langText(990869, QStringLiteral("… and %1 more")).arg(lines.size() - kListedLines)})
        .join(QLatin1Char('\n'));
}

// At most this many hidden cameras are named in a confirmation; the rest are counted.
constexpr int kHiddenNamed = 8;

QString hiddenText(const QStringList& hidden)
{
    // For example, 10 hidden cameras give "10 of them are hidden by the search:" followed by the
    // first 8 MACs and a trailing "…".
    QStringList named = hidden.mid(0, kHiddenNamed);
    if (hidden.size() > kHiddenNamed)
        named << QStringLiteral("…");
    return langText(990835, QStringLiteral("%1 of them are hidden by the search: %2"))
        .arg(hidden.size())
        .arg(named.join(QStringLiteral(", ")));
}

} // namespace

IpcNetworkPanel::IpcNetworkPanel(DiscoveryService& service, IpcPageHost& host, IpcDeviceTable& table,
                                 QWidget* parent)
    : QWidget(parent), m_service(service), m_host(host), m_table(table), m_modify(service),
      m_activation(service), m_addresses(service)
{
    setObjectName(QStringLiteral("IpcNetworkPanel"));
    setAttribute(Qt::WA_StyledBackground);
    // The default asker shows a modal MessageTipBox and reports confirmation as an Accepted
    // result. Callers ignore the result for warnings and information.
    m_ask = [this](MessageTipBox::Kind kind, const QString& title, const QString& text) {
        MessageTipBox box(kind, title, text, kind == MessageTipBox::Kind::Question, this);
        return box.exec() == QDialog::Accepted;
    };
    // An empty result means the dialog was cancelled; on_exportBtnClicked stops on it.
    m_choosePath = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, langText(20067, QStringLiteral("Save Device List to")),
                                            proposed, QStringLiteral("*.csv"));
    };
    buildForm();

    // A success announced by the service rewrites that camera's Status cell (see
    // slot_modifyIpcSuccess).
    connect(&m_service, &DiscoveryService::sig_modifyIpcSuccess, this,
            &IpcNetworkPanel::slot_modifyIpcSuccess);
    connect(&m_table, &DeviceTable::rowClicked, this, &IpcNetworkPanel::tableItemClicked);

    // A failed send settles its camera like any answer: it is logged once, with the answers.
    connect(&m_modify, &IpcModifyBatch::deviceAnswered, this, &IpcNetworkPanel::onModifyAnswered);
    // The page stays busy until every camera has answered or timed out, not only until the last send.
    connect(&m_modify, &IpcModifyBatch::finished, this, &IpcNetworkPanel::onModifyFinished);

    connect(&m_activation, &IpcActivationRun::log, this, &IpcNetworkPanel::log);
    // The busy bar is hidden before the error box opens, so the page is usable again once it
    // closes.
    connect(&m_activation, &IpcActivationRun::keyFailure, this, [this](const QString& text) {
        setBusy(false);
        ask(MessageTipBox::Kind::Error, 100013, "Warning", text);
    });
    connect(&m_activation, &IpcActivationRun::sig_activateDone, this,
            &IpcNetworkPanel::slot_continueActivate);
    connect(&m_activation, &IpcActivationRun::settled, this, &IpcNetworkPanel::onActivationSettled);
    // m_skippedActive comes from the last on_activateBtnClicked, so the summary also counts the
    // cameras left out for being active already.
    connect(&m_activation, &IpcActivationRun::activationSummary, this, [this](const QString& text) {
        log(text, false);
        QString shown = text;
        if (m_skippedActive > 0)
            shown += QLatin1Char('\n') +
                     langText(990838, QStringLiteral("Already active, skipped: %1")).arg(m_skippedActive);
        ask(MessageTipBox::Kind::Info, 31003, "Information", shown);
    });
    connect(&m_activation, &IpcActivationRun::questionsSummary, this, [this](const QString& text) {
        log(text, false);
        ask(MessageTipBox::Kind::Info, 31003, "Information", text);
    });
    connect(&m_activation, &IpcActivationRun::finished, this, [this] {
        setBusy(false);
        // The cameras announce their new state in their next search answers.
        m_host.requestRefresh();
    });
    retranslate();
}

IpcNetworkPanel::~IpcNetworkPanel() = default;

QLineEdit* IpcNetworkPanel::addressField(const QString& name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    // Each octet alternative accepts 0 to 255, and the validator needs four of them joined by
    // dots. The input mask fixes the dotted layout, with a space as the blank character.
    const QString octet = QStringLiteral("(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)");
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("(%1\\.){3}%1").arg(octet)), edit));
    edit->setInputMask(QStringLiteral("000.000.000.000; "));
    return edit;
}

void IpcNetworkPanel::buildForm()
{
    auto label = [this](const char* name) {
        auto* text = new QLabel(this);
        text->setObjectName(QLatin1String(name));
        return text;
    };
    m_nameLabel = label("deviceNameLabel");
    m_ipLabel = label("ipLabel");
    m_portLabel = label("portLabel");
    m_netmaskLabel = label("netmaskLabel");
    m_gatewayLabel = label("gatewayLabel");
    m_dnsLabel = label("dnsLabel");

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("deviceNameLineEdit"));
    // A device name is limited to 127 characters.
    m_name->setMaxLength(127);
    m_ip = addressField(QStringLiteral("ipLineEdit"));
    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("portLineEdit"));
    // The port field takes only whole numbers from 1 to 65535.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_netmask = addressField(QStringLiteral("netmaskLineEdit"));
    m_gateway = addressField(QStringLiteral("gatewayLineEdit"));
    m_dns = addressField(QStringLiteral("dnsLineEdit"));
    m_sameIp = new QCheckBox(this);
    m_sameIp->setObjectName(QStringLiteral("sameIpCheckBox"));

    auto button = [this](const char* name) {
        auto* push = new QPushButton(this);
        push->setObjectName(QLatin1String(name));
        return push;
    };
    m_modifyButton = button("modifyButton");
    m_exportButton = button("exportPushButton");
    m_exportButton->setProperty("secondary", true);
    m_activateButton = button("activationButton");
    m_countButton = button("countPushButton");
    m_countButton->setProperty("secondary", true);

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("busyIndicator"));
    // A range of 0 to 0 makes the bar an endless busy indicator. isBusy reads its visibility, so
    // hiding it here means the page starts idle.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(6);
    m_busy->hide();

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    const QList<QPair<QLabel*, QWidget*>> fields = {{m_nameLabel, m_name},       {m_ipLabel, m_ip},
                                                    {m_portLabel, m_port},       {m_netmaskLabel, m_netmask},
                                                    {m_gatewayLabel, m_gateway}, {m_dnsLabel, m_dns}};
    // Three label and field pairs go on each row: row i/3, columns (i%3)*2 and the next. For
    // example, the gateway (i=4) goes to row 1, columns 2 and 3. The Same IP box goes at column 6,
    // right of the port field on row 0.
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(fields[i].first, i / 3, (i % 3) * 2, Qt::AlignRight);
        grid->addWidget(fields[i].second, i / 3, (i % 3) * 2 + 1);
    }
    grid->addWidget(m_sameIp, 0, 6);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_countButton);
    buttons->addStretch();
    buttons->addWidget(m_exportButton);
    buttons->addWidget(m_activateButton);
    buttons->addWidget(m_modifyButton);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 8, 12, 8);
    box->addLayout(grid);
    box->addLayout(buttons);
    box->addWidget(m_busy);

    connect(m_modifyButton, &QPushButton::clicked, this, &IpcNetworkPanel::on_modifyButton_clicked);
    connect(m_sameIp, &QCheckBox::clicked, this, &IpcNetworkPanel::on_sameIpCheckBox_clicked);
    connect(m_exportButton, &QPushButton::clicked, this, &IpcNetworkPanel::on_exportBtnClicked);
    connect(m_activateButton, &QPushButton::clicked, this, &IpcNetworkPanel::on_activateBtnClicked);
    // The button toggles: when every visible row is checked it unchecks them, otherwise it checks
    // them all.
    connect(m_countButton, &QPushButton::clicked, this,
            [this] { m_table.onSelectAllCheckBoxClicked(!m_table.allVisibleChecked()); });
}

void IpcNetworkPanel::retranslate()
{
    m_nameLabel->setText(langText(110018, QStringLiteral("Device Name:")));
    // The IP label's text depends on the Same IP box, so retranslate goes through that slot
    // instead of setting the text directly.
    on_sameIpCheckBox_clicked(m_sameIp->isChecked());
    m_portLabel->setText(langText(110020, QStringLiteral("Port:")));
    m_netmaskLabel->setText(langText(110021, QStringLiteral("Netmask:")));
    m_gatewayLabel->setText(langText(110022, QStringLiteral("Gateway:")));
    m_dnsLabel->setText(langText(110023, QStringLiteral("DNS:")));
    m_sameIp->setText(langText(110052, QStringLiteral("Same IP")));
    m_modifyButton->setText(langText(110025, QStringLiteral("Modify")));
    m_exportButton->setText(langText(20064, QStringLiteral("Export Device List")));
    m_activateButton->setText(langText(20048, QStringLiteral("Activate")));
    m_countButton->setText(langText(110017, QStringLiteral("Select All")));
}

bool IpcNetworkPanel::isBusy() const
{
    return !m_busy->isHidden();
}

void IpcNetworkPanel::setBusy(bool busy)
{
    m_busy->setVisible(busy);
}

bool IpcNetworkPanel::ask(MessageTipBox::Kind kind, int titleId, const char* title, const QString& text)
{
    return m_ask(kind, langText(titleId, QString::fromLatin1(title)), text);
}

void IpcNetworkPanel::warn(const QString& text)
{
    ask(MessageTipBox::Kind::Error, 100013, "Warning", text);
}

void IpcNetworkPanel::log(const QString& text, bool failure)
{
    m_host.writeLog(text, failure);
}

void IpcNetworkPanel::warnAbout(const NetworkInputRules::Verdict& verdict)
{
    // Maps each field the rules can blame to its edit and label. Focus moves to the blamed edit; a
    // field not in this table leaves focus alone and shows only the message.
    const std::pair<NetworkInputRules::Field, std::pair<QLineEdit*, QLabel*>> fields[] = {
        {NetworkInputRules::Field::DeviceName, {m_name, m_nameLabel}},
        {NetworkInputRules::Field::IpAddress, {m_ip, m_ipLabel}},
        {NetworkInputRules::Field::Netmask, {m_netmask, m_netmaskLabel}},
        {NetworkInputRules::Field::Gateway, {m_gateway, m_gatewayLabel}},
        {NetworkInputRules::Field::Port, {m_port, m_portLabel}},
        {NetworkInputRules::Field::Dns, {m_dns, m_dnsLabel}}};
    QString text = verdict.message;
    for (const auto& [field, widgets] : fields) {
        if (field != verdict.field)
            continue;
        widgets.first->setFocus();
        // "Field can't be empty." does not say which: the field's label in front does.
        if (verdict.messageId == 90005)
            text = widgets.second->text() + QLatin1Char(' ') + text;
    }
    warn(text);
}

void IpcNetworkPanel::on_sameIpCheckBox_clicked(bool bCheck)
{
    m_ipLabel->setText(bCheck ? langText(20008, QStringLiteral("IP:"))
                              : langText(20009, QStringLiteral("Start IP:")));
}

QStringList IpcNetworkPanel::targetsWhenIdle()
{
    // Both refusals warn and return an empty list, so callers only test for empty: a busy page, or
    // no checked camera.
    if (isBusy()) {
        warn(langText(82005, QStringLiteral("Please wait a moment util the progress bar disapear.")));
        return {};
    }
    QStringList macs = m_table.checkedKeys();
    if (macs.isEmpty())
        warn(langText(90010, QStringLiteral("Please select one device at least.")));
    return macs;
}

void IpcNetworkPanel::on_modifyButton_clicked()
{
    const QStringList macs = targetsWhenIdle();
    if (macs.isEmpty())
        return;
    const NetworkInputRules::Credentials credentials{m_host.userName(), m_host.password()};
    const NetworkInputRules::Settings settings{m_name->text(),    m_ip->text(),      m_port->text(),
                                               m_netmask->text(), m_gateway->text(), m_dns->text()};
    NetworkInputRules::CheckOptions options;
    // Only the input is checked here. applyNames below fills in device names through currentName.
    options.emptyNameKeepsCurrent = true;
    const NetworkInputRules::Verdict verdict = NetworkInputRules::check(credentials, settings, options);
    if (!verdict.ok()) {
        warnAbout(verdict);
        return;
    }
    // The whole plan is built and checked before the user is asked, so that the question shows it.
    const bool sameAddress = m_sameIp->isChecked() || macs.size() == 1;
    QString refusal;
    QList<ModifyPlan::Entry> plan = AddressPlan::fromForm(macs, settings, sameAddress, &refusal);
    // An empty plan means fromForm refused the form; refusal holds the reason shown.
    if (plan.isEmpty()) {
        warn(refusal);
        return;
    }
    // Problems from naming and from checking the plan against the devices discovery knows are
    // joined. Any problem stops the modify before anything is sent.
    const QStringList problems =
        AddressPlan::applyNames(plan, [this](const QString& mac) { return currentName(mac); }) +
        AddressPlan::check(plan, m_addresses.devices(), sameAddress);
    if (!problems.isEmpty()) {
        warn(langText(990867, QStringLiteral("Nothing was sent. The address plan has these problems:")) +
             QLatin1Char('\n') + listed(problems));
        return;
    }
    // Every checked camera takes part, also those the search hides: the question says so.
    const QStringList hidden = m_table.hiddenCheckedKeys();
    // A single visible camera goes ahead without a question. Several cameras, or any hidden
    // checked one, get the count, the hidden names and the plan.
    if (macs.size() > 1 || !hidden.isEmpty()) {
        QString question =
            langText(85003, QStringLiteral("%1 devices will be modified. Continue?")).arg(macs.size());
        if (!hidden.isEmpty())
            question += QLatin1Char('\n') + hiddenText(hidden);
        question += QStringLiteral("\n\n") + listed(AddressPlan::describe(plan));
        if (!ask(MessageTipBox::Kind::Question, 31003, "Information", question))
            return;
    }
    // Asked before the page turns busy, and only when some target was activated in this session
    // with a different password.
    const bool activationPasswords = useActivationPasswords(macs);

    // From here on, every early return must hide the busy bar again, as each branch below does.
    setBusy(true);
    if (macs.size() == 1) {
        const QString& mac = macs.first();
        const NetworkInputRules::Settings& planned = plan.first().settings;
        const ZvIpcInfoEx* camera = m_service.lists()->find(mac);
        // An unchanged single camera sends nothing whichever answer is given. Confirming only
        // writes "Nothing has been changed." to the log.
        if (camera && IpcModifyRequest::unchanged(*camera, planned)) {
            const QString who = QStringLiteral("[%1] [%2] ").arg(mac, camera->ipv4Address());
            if (!ask(MessageTipBox::Kind::Question, 31003, "Information",
                     who + langText(85002, QStringLiteral("Nothing will be changed, continue?")))) {
                setBusy(false);
                return;
            }
            log(QStringLiteral("[%1] ").arg(mac) +
                    langText(85001, QStringLiteral("Nothing has been changed.")),
                false);
            setBusy(false);
            return;
        }
        // Only a move to another address can collide with a host that discovery does not know.
        const bool moves = !camera || camera->ipv4Address() != planned.ipAddress;
        // The probe of the planned address and port runs only when the camera moves or is unknown.
        // A host answering there leads to a conflict question, and declining cancels the modify.
        if (moves && IpcModifyRequest::addressAnswers(planned.ipAddress, planned.port.toInt()) &&
            !ask(MessageTipBox::Kind::Question, 31003, "Information",
                 langText(110049, QStringLiteral("IP conflict detected, continue to modify?")))) {
            setBusy(false);
            return;
        }
    }
    QVector<ZvIpcInfo> requests = IpcModifyRequest::buildAll(plan, credentials);
    // This pairs requests[k] with macs[k] by index, so it depends on buildAll keeping the order of
    // macs.
    useActivationLogins(macs, activationPasswords, requests);
    for (const QString& mac : macs)
        m_table.markResult(mac, RowResult::Pending);
    // Rows were marked Pending first; if the batch does not start, only the busy bar is cleared.
    if (!m_modify.start(requests))
        setBusy(false);
}

QString IpcNetworkPanel::currentName(const QString& mac) const
{
    // The discovery list's name is preferred. The table cell is the fallback for a camera the
    // lists do not hold.
    if (const ZvIpcInfoEx* camera = m_service.lists()->find(mac))
        return camera->deviceName();
    return m_table.cellText(mac, m_table.columnOf(IpcField::DeviceName));
}

bool IpcNetworkPanel::useActivationPasswords(const QStringList& macs)
{
    // Counts targets whose session activation password differs from the password entered above.
    // For example, with 3 targets of which one was activated with another password, differing is 1
    // and the user is asked. With none, the result is false without a question.
    int differing = 0;
    for (const QString& mac : macs) {
        const auto it = m_activatedPasswords.constFind(mac);
        if (it != m_activatedPasswords.constEnd() && *it != m_host.password())
            ++differing;
    }
    if (differing == 0)
        return false;
    return ask(
        MessageTipBox::Kind::Question, 31003, "Information",
        langText(990836, QStringLiteral("Cameras activated in this session with another password than the "
                                        "one entered above: %1. Log in to them with the password they "
                                        "were activated with?"))
            .arg(differing));
}

void IpcNetworkPanel::useActivationLogins(const QStringList& macs, bool activationPasswords,
                                          QVector<ZvIpcInfo>& requests) const
{
    if (!activationPasswords)
        return;
    // Both bounds are checked, so a size mismatch never reads past either list. Cameras with no
    // recorded password keep the entered one.
    for (int k = 0; k < requests.size() && k < macs.size(); ++k) {
        const auto it = m_activatedPasswords.constFind(macs[k]);
        if (it != m_activatedPasswords.constEnd())
            ZvText::copy(requests[k].password, *it);
    }
}

void IpcNetworkPanel::onModifyAnswered(const QString& mac, bool succeeded, const QString& message)
{
    // The row shows the result first. A failure is logged in red with its message; a success logs
    // the values the request carried, taken from the batch's outcome for that MAC.
    m_table.markResult(mac, succeeded ? RowResult::Succeeded : RowResult::Failed, message);
    if (!succeeded) {
        log(QStringLiteral("[%1] ").arg(mac) + message, true);
        return;
    }
    const ZvIpcInfo request = m_modify.outcomes().value(mac).request;
    log(langText(990821,
                 QStringLiteral("[%1] Modified. IP: %2  Port: %3  Netmask: %4  Gateway: %5  DNS: %6  Device "
                                "Name: %7"))
            .arg(mac, ZvText::read(request.ipv4Address), QString::number(request.httpPort),
                 ZvText::read(request.subnetMask), ZvText::read(request.gateway), ZvText::read(request.dns),
                 ZvText::read(request.deviceName)),
        false);
}

void IpcNetworkPanel::onModifyFinished(int succeeded, int failed)
{
    setBusy(false);
    // For example, 3 successes and 1 failure give "Total Modify: 4 Success: 3 Fail: 1" in an error
    // box, since any failure picks the Error kind.
    const QString text = langText(990837, QStringLiteral("Total Modify: %1   Success: %2  Fail: %3"))
                             .arg(succeeded + failed)
                             .arg(succeeded)
                             .arg(failed);
    log(text, false);
    ask(failed > 0 ? MessageTipBox::Kind::Error : MessageTipBox::Kind::Info, 31003, "Information", text);
}

void IpcNetworkPanel::slot_modifyIpcSuccess(const QString& sMac)
{
    // When the MAC has no row, setCellText fails and the table is neither resorted nor scrolled.
    if (!m_table.setCellText(sMac, m_table.columnOf(IpcField::Status),
                             langText(990822, QStringLiteral("Modified"))))
        return;
    m_table.resortAndScrollToTop();
}

QString IpcNetworkPanel::rowText(int modelRow, IpcField field) const
{
    return m_table.cellText(modelRow, m_table.columnOf(field));
}

void IpcNetworkPanel::on_exportBtnClicked()
{
    // Export uses every checked row, hidden ones included, and does not test the busy state.
    const QStringList macs = m_table.checkedKeys();
    if (macs.isEmpty()) {
        warn(langText(90010, QStringLiteral("Please select one device at least.")));
        return;
    }
    const QString proposed =
        QDir::home().filePath(CameraListCsv::proposedFileName(QDateTime::currentDateTime()));
    const QString path = m_choosePath(proposed);
    if (path.isEmpty())
        return;
    QList<QStringList> rows;
    // Rows the search hides have no number in the table; they are numbered after the shown ones.
    int hiddenNumber = m_table.visibleCount();
    for (const QString& mac : macs) {
        const int row = m_table.rowOfKey(mac);
        if (row < 0)
            continue;
        int number = m_table.viewNumber(mac);
        if (number == 0)
            number = ++hiddenNumber;
        rows.append({QString::number(number), rowText(row, IpcField::DeviceName),
                     rowText(row, IpcField::Status), rowText(row, IpcField::Mac),
                     rowText(row, IpcField::Address), rowText(row, IpcField::Port),
                     rowText(row, IpcField::Netmask), rowText(row, IpcField::Gateway),
                     rowText(row, IpcField::Model), rowText(row, IpcField::Version),
                     rowText(row, IpcField::SerialNumber), rowText(row, IpcField::Hardware)});
    }
    if (!CameraListCsv::write(path, rows)) {
        warn(langText(20068, QStringLiteral("Failed to export.")));
        return;
    }
    ask(MessageTipBox::Kind::Info, 31003, "Information",
        langText(20066, QStringLiteral("Export Done.")) + QLatin1Char('\n') +
            langText(990839, QStringLiteral("%1 cameras written to %2"))
                .arg(rows.size())
                .arg(QDir::toNativeSeparators(path)));
}

void IpcNetworkPanel::on_activateBtnClicked()
{
    const QStringList macs = targetsWhenIdle();
    if (macs.isEmpty())
        return;
    PasswordPolicy::Level level = PasswordPolicy::Low;
    QStringList inactive;
    // Already active cameras are skipped. The required password level is the highest strength type
    // among the others, and an unknown camera counts as type -1.
    for (const QString& mac : macs) {
        const ZvIpcInfoEx* camera = m_service.lists()->find(mac);
        // Cameras that are active already are left out rather than refusing the whole batch.
        if (camera && camera->activeStatus() == 1)
            continue;
        inactive.append(mac);
        level = std::max(level, PasswordPolicy::levelOfStrengthType(camera ? camera->pwdStrengthType() : -1));
    }
    // For example, 5 checked cameras of which 2 are active give skipped 2 and 3 targets. If all
    // are active, nothing opens.
    const int skipped = macs.size() - inactive.size();
    const QString skippedText = langText(990838, QStringLiteral("Already active, skipped: %1")).arg(skipped);
    if (inactive.isEmpty()) {
        warn(langText(85006, QStringLiteral("The activated Camera is not allowed to reactivate.")) +
             QLatin1Char('\n') + skippedText);
        return;
    }
    // Kept for the activation summary and the target list until the dialog's save arrives, since
    // the dialog is opened without blocking.
    m_skippedActive = skipped;
    if (skipped > 0)
        log(skippedText, false);
    m_activationTargets = inactive;
    auto* dialog = new ActivationDlg(level, this);
    // The dialog deletes itself on close; m_dialog is cleared in slot_activationClose.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &ActivationDlg::sig_avtivationSave, this, &IpcNetworkPanel::slot_activationSave);
    connect(dialog, &ActivationDlg::sig_closeDlg, this, &IpcNetworkPanel::slot_activationClose);
    dialog->open();
}

void IpcNetworkPanel::slot_activationSave(const QString& password, bool bChecked, int type1,
                                          const QString& question1, const QString& answer1, int type2,
                                          const QString& question2, const QString& answer2, int type3,
                                          const QString& question3, const QString& answer3, bool bIsPcap)
{
    ActivationRequest request;
    request.password = password;
    request.setQuestions = bChecked;
    request.questions = {
        {{type1, question1, answer1}, {type2, question2, answer2}, {type3, question3, answer3}}};
    request.raw = bIsPcap;
    // The settings are loaded again at each save, so changed batch size or IV values take effect
    // on the next activation.
    const ActivationSettings settings = ActivationSettings::load();
    m_activation.setBatchSize(settings.maxCount);
    m_activation.setIv(settings.iv);
    // Remembered so that onActivationSettled can record which password each activated camera now
    // has.
    m_activationPassword = password;
    setBusy(true);
    for (const QString& mac : qAsConst(m_activationTargets))
        m_table.markResult(mac, RowResult::Pending);
    // If the run does not start, the Pending marks are reset to None and the page leaves the busy
    // state.
    if (!m_activation.start(m_activationTargets, request)) {
        setBusy(false);
        for (const QString& mac : qAsConst(m_activationTargets))
            m_table.markResult(mac, RowResult::None);
    }
}

void IpcNetworkPanel::slot_activationClose()
{
    m_dialog.clear();
}

void IpcNetworkPanel::slot_continueActivate(const QMap<QString, int>& results)
{
    const int status = m_table.columnOf(IpcField::Status);
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        // Any result other than Succeeded writes "Inactive" into the Status cell.
        m_table.setCellText(it.key(), status,
                            it.value() == IpcActivationRun::Succeeded
                                ? langText(32018, QStringLiteral("active"))
                                : langText(32019, QStringLiteral("Inactive")));
    }
}

void IpcNetworkPanel::onActivationSettled(const QString& mac, bool questions, int result, const QString& text)
{
    const bool succeeded = result == IpcActivationRun::Succeeded;
    // Only a successful activation step, not a questions step, records the camera's password.
    if (!questions && succeeded)
        m_activatedPasswords.insert(mac, m_activationPassword);
    // A camera whose questions failed is still activated: the row says what went wrong.
    if (!questions || !succeeded)
        m_table.markResult(mac, succeeded ? RowResult::Succeeded : RowResult::Failed,
                           succeeded ? QString() : text);
}

void IpcNetworkPanel::tableItemClicked(const QString& key, int column)
{
    // Only a click in the address column opens the camera's web page; other columns do nothing
    // here.
    if (column == m_table.layout().addressColumn)
        m_table.openWebPage(key);
}
