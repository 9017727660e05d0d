/*
 * Shows discovered recorders in a table keyed by MAC and lets the user rename and readdress the
 * checked ones, export them to CSV or request their activation. Discovery feeds records through
 * insertItem and updateItem into m_recorders and the table. The modify button validates the form
 * through NvrModifyForm, asks for the confirmations it needs, and builds one record per recorder.
 * For a single recorder moving to a new address, it first runs AddressConflictProbe and parks the
 * records in m_pending until the probe finishes. Every path ends in send, which marks the rows
 * pending and emits modifyBatch.
 */
#include "nvr/ui/NvrNetworkPanel.h"

#include "base/Language.h"
#include "discovery/records/ZvMac.h"
#include "nvr/AddressConflictProbe.h"
#include "nvr/NvrListCsv.h"
#include "nvr/ui/NvrTableColumn.h"
#include "widgets/ui/DeviceTable.h"
#include "widgets/ui/MessageTipBox.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each value is the cell index of its column, so this order must match the column list built in
// networkLayout.
enum Column
{
    CheckColumn,
    NumberColumn,
    NameColumn,
    StatusColumn,
    MacColumn,
    IpColumn,
    PortColumn,
    HttpPortColumn,
    NetmaskColumn,
    GatewayColumn,
    ModelColumn,
    VersionColumn,
    UptimeColumn,
    WebPageColumn,
    OrderColumn,
    ResultColumn
};

// The columns match Column one for one. Rows are keyed by the MAC column, which is why checkedKeys
// and m_recorders share MAC strings.
DeviceTableLayout networkLayout()
{
    using Kind = DeviceColumn::Kind;
    DeviceTableLayout layout;
    layout.logTag = QStringLiteral("[NVR]");
    layout.columns = {nvrTableColumn(Kind::Check, 0, "", "", 30),
                      nvrTableColumn(Kind::Number, 20065, "No.", "000", 40),
                      nvrTableColumn(Kind::Text, 110000, "Device Name", "Recorder-Lobby-01"),
                      nvrTableColumn(Kind::Text, 111001, "Status", "Inactive"),
                      nvrTableColumn(Kind::Text, 110001, "MAC", "AA:BB:CC:00:11:22"),
                      nvrTableColumn(Kind::Text, 110002, "IP", "198.18.255.255"),
                      nvrTableColumn(Kind::Text, 110003, "Port", "65535"),
                      nvrTableColumn(Kind::Text, 110004, "Http Port", "65535"),
                      nvrTableColumn(Kind::Text, 110005, "Netmask", "255.255.255.0"),
                      nvrTableColumn(Kind::Text, 110006, "Gateway", "198.18.255.254"),
                      nvrTableColumn(Kind::Text, 110008, "Model", "KX-N1608-P"),
                      nvrTableColumn(Kind::Text, 110010, "Version", "V4.2.1 build 230101"),
                      nvrTableColumn(Kind::Text, 110011, "Run-up Time", "999 days 23:59:59"),
                      nvrTableColumn(Kind::WebPage, 63039, "Webpage", "", 56),
                      nvrTableColumn(Kind::Order, 0, "", "", 0),
                      nvrTableColumn(Kind::Result, 990834, "Result", "Failed: timed out", 90)};
    layout.keyColumn = MacColumn;
    layout.addressColumn = IpColumn;
    layout.portColumn = HttpPortColumn;
    return layout;
}

// The status cell shows only whether NvrModifyForm considers the recorder inactive.
QString statusText(const ZvNvrCtrl& nvr)
{
    return NvrModifyForm::isInactive(nvr) ? langText(32019, QStringLiteral("Inactive"))
                                          : langText(32018, QStringLiteral("active"));
}

// The row has ResultColumn + 1 = 16 cells. nvrRow fills the address and device fields, and the
// status cell is overwritten afterwards because nvrRow has no column for it.
DeviceRow rowOf(const ZvNvrCtrl& nvr)
{
    NvrRowColumns columns;
    columns.count = ResultColumn + 1;
    columns.name = NameColumn;
    columns.mac = MacColumn;
    columns.address = IpColumn;
    columns.port = PortColumn;
    columns.httpPort = HttpPortColumn;
    columns.netmask = NetmaskColumn;
    columns.gateway = GatewayColumn;
    columns.model = ModelColumn;
    columns.version = VersionColumn;
    columns.uptime = UptimeColumn;
    DeviceRow row = nvrRow(nvr, columns);
    row.cells[StatusColumn].text = statusText(nvr);
    return row;
}

// Only the object name is set here. Labels and layout are done by the constructor.
QLineEdit* addressEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// Widgets are created first, then laid out, then wired. retranslate runs last because every label
// and button text comes from it.
NvrNetworkPanel::NvrNetworkPanel(const Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("pageNvrNetwork"));
    m_table = new DeviceTable(networkLayout(), this);
    m_name = addressEdit(this, "deviceNameLineEdit");
    m_ip = addressEdit(this, "ipLineEdit");
    m_port = addressEdit(this, "portLineEdit");
    m_netmask = addressEdit(this, "netmaskLineEdit");
    m_gateway = addressEdit(this, "gatewayLineEdit");
    m_dns = addressEdit(this, "dnsLineEdit");
    m_sameIp = new QCheckBox(this);
    m_sameIp->setObjectName(QStringLiteral("sameIpCheckBox"));
    m_modify = new QPushButton(this);
    m_modify->setObjectName(QStringLiteral("modifyButton"));
    m_export = new QPushButton(this);
    m_export->setObjectName(QStringLiteral("exportPushButton"));
    m_activate = new QPushButton(this);
    m_activate->setObjectName(QStringLiteral("activationButton"));
    m_probe = new AddressConflictProbe(m_clock, this);

    m_selectAll = new QPushButton(this);
    m_selectAll->setObjectName(QStringLiteral("countPushButton"));
    auto* form = new QGridLayout;
    // Labels are created in the same order as these fields, so m_labels[i] belongs to fields[i]
    // and retranslate's texts must follow this order.
    const QList<QWidget*> fields = {m_name, m_ip, m_port, m_netmask, m_gateway, m_dns};
    for (int i = 0; i < fields.size(); ++i) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels.append(label);
        // Three fields per row, label then edit. For example, i = 4 (gateway) lands in row 1, with
        // its label in column 2 and its edit in column 3.
        form->addWidget(label, i / 3, (i % 3) * 2);
        form->addWidget(fields[i], i / 3, (i % 3) * 2 + 1);
    }
    // The check box sits in row 0, column 6, after the port edit.
    form->addWidget(m_sameIp, 0, 6);
    // The second label is the one whose text switches between the single IP and start IP wording.
    m_ipLabel = m_labels.value(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_selectAll);
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(m_activate);
    buttons->addWidget(m_modify);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(12, 8, 12, 8);
    top->addLayout(form);
    top->addLayout(buttons);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addLayout(top);
    box->addWidget(m_table, 1);

    // The button toggles. If every visible row is already checked it unchecks them, otherwise it
    // checks them all.
    connect(m_selectAll, &QPushButton::clicked, this,
            [this] { onSelectAllCheckBoxClicked(!m_table->allVisibleChecked()); });
    connect(m_modify, &QPushButton::clicked, this, &NvrNetworkPanel::on_modifyButton_clicked);
    connect(m_export, &QPushButton::clicked, this, &NvrNetworkPanel::on_exportBtnClicked);
    connect(m_activate, &QPushButton::clicked, this, &NvrNetworkPanel::on_activateBtnClicked);
    // Re-running retranslate switches the IP label between the single IP and start IP texts.
    connect(m_sameIp, &QCheckBox::toggled, this, [this] { retranslate(); });
    connect(m_probe, &AddressConflictProbe::finished, this, [this](bool answered) {
        // m_pending is emptied before any question is asked, so the parked records are used at
        // most once. If the user declines, they are dropped.
        const QList<ZvNvrCtrl> records = std::exchange(m_pending, {});
        // A probe that got an answer means something already uses the new address, so the user
        // must agree before sending. Without an answer, the records go out directly.
        if (answered && !ask(langText(110049, QStringLiteral("IP conflict detected, continue to modify?"))))
            return;
        send(records);
    });
    retranslate();
}

NvrNetworkPanel::~NvrNetworkPanel() = default;

void NvrNetworkPanel::retranslate()
{
    // The second text depends on the same-IP box, and the order follows the fields list in the
    // constructor.
    const QStringList texts = {langText(110018, QStringLiteral("Device Name:")),
                               m_sameIp->isChecked() ? langText(20008, QStringLiteral("IP:"))
                                                     : langText(20009, QStringLiteral("Start IP:")),
                               langText(110020, QStringLiteral("Port:")),
                               langText(110021, QStringLiteral("Netmask:")),
                               langText(110022, QStringLiteral("Gateway:")),
                               langText(110023, QStringLiteral("DNS:"))};
    for (int i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(texts.value(i));
    m_sameIp->setText(langText(110052, QStringLiteral("Same IP")));
    m_modify->setText(langText(110025, QStringLiteral("Modify")));
    m_export->setText(langText(20064, QStringLiteral("Export Device List")));
    m_activate->setText(langText(20048, QStringLiteral("Activate")));
    m_selectAll->setText(langText(110017, QStringLiteral("Select All")));
    m_table->retranslate();
}

void NvrNetworkPanel::setCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

// With a prompt set, it replaces the modal question box and its return value is the answer.
bool NvrNetworkPanel::ask(const QString& text)
{
    const QString title = langText(31003, QStringLiteral("Information"));
    return m_prompt ? m_prompt(true, title, text) : MessageTipBox::question(this, title, text);
}

// Warnings and information differ only in title and box kind. An installed prompt receives both,
// and its return value is ignored.
void NvrNetworkPanel::tell(const QString& text, bool warning)
{
    const QString title = warning ? langText(100013, QStringLiteral("Warning"))
                                  : langText(31003, QStringLiteral("Information"));
    if (m_prompt)
        m_prompt(false, title, text);
    else if (warning)
        MessageTipBox::error(this, title, text);
    else
        MessageTipBox::information(this, title, text);
}

// Maps the field a failed verdict names to its edit so focus can move there. Any other value gives
// null, and no focus is set.
QLineEdit* NvrNetworkPanel::field(NetworkInputRules::Field which) const
{
    switch (which) {
    case NetworkInputRules::Field::DeviceName:
        return m_name;
    case NetworkInputRules::Field::IpAddress:
        return m_ip;
    case NetworkInputRules::Field::Netmask:
        return m_netmask;
    case NetworkInputRules::Field::Gateway:
        return m_gateway;
    case NetworkInputRules::Field::Port:
        return m_port;
    case NetworkInputRules::Field::Dns:
        return m_dns;
    default:
        return nullptr;
    }
}

// Checked MACs are looked up in m_recorders. A MAC with no record yields a default-constructed
// record.
QList<ZvNvrCtrl> NvrNetworkPanel::checkedRecorders() const
{
    QList<ZvNvrCtrl> checked;
    for (const QString& mac : m_table->checkedKeys())
        checked.append(m_recorders.value(mac));
    return checked;
}

// The order is validation, a batch confirmation, address assignment, building the records, then
// either sending at once or probing for an address conflict.
void NvrNetworkPanel::on_modifyButton_clicked()
{
    // While a probe runs, m_pending holds its records, so a second modify is ignored rather than
    // overwriting them.
    if (m_probe->isRunning())
        return;
    const QList<ZvNvrCtrl> checked = checkedRecorders();
    const NetworkInputRules::Settings settings{m_name->text(),    m_ip->text(),      m_port->text(),
                                               m_netmask->text(), m_gateway->text(), m_dns->text()};
    const NvrModifyForm::Verdict verdict =
        NvrModifyForm::check(checked, NetworkInputRules::Credentials{m_user, m_password}, settings);
    if (!verdict.ok()) {
        tell(verdict.message);
        if (QLineEdit* edit = field(verdict.field))
            edit->setFocus();
        return;
    }
    // Only batches get this count confirmation. For example, three checked recorders produce the
    // question with 3 in place of %1.
    if (checked.size() > 1 &&
        !ask(langText(85003, QStringLiteral("%1 devices will be modified. Continue?")).arg(checked.size())))
        return;
    QString refusal;
    // Asks for one address per checked recorder, either all the same or counted up from the start
    // IP, depending on the check box.
    const QStringList addresses =
        NvrModifyForm::addresses(settings.ipAddress, checked.size(), m_sameIp->isChecked(), &refusal);
    // An empty list means no addresses could be assigned, and refusal holds the reason to show.
    if (addresses.isEmpty()) {
        tell(refusal);
        return;
    }
    const QList<ZvNvrCtrl> records = NvrModifyForm::build(checked, settings, addresses);
    // Batches are sent without the unchanged check or a conflict probe.
    if (checked.size() > 1) {
        send(records);
        return;
    }
    const ZvNvrCtrl& current = checked.first();
    // Even when the form changes nothing for the single recorder, the user may still choose to
    // send.
    if (NvrModifyForm::unchanged(current, settings) &&
        !ask(QStringLiteral("[%1] [%2] ").arg(current.mac(), current.ipv4Address()) +
             langText(85002, QStringLiteral("Nothing will be changed, continue?"))))
        return;
    // Keeping the current address cannot cause a conflict, so no probe is needed.
    if (current.ipv4Address() == addresses.first()) {
        send(records);
        return;
    }
    // The probe asks on the port the recorder will serve at its new address.
    m_pending = records;
    m_probe->start(addresses.first(), settings.port.trimmed().toInt());
}

// Rows are marked pending before the records are handed on through modifyBatch.
void NvrNetworkPanel::send(const QList<ZvNvrCtrl>& records)
{
    for (const ZvNvrCtrl& record : records)
        m_table->markResult(record.mac(), RowResult::Pending);
    emit modifyBatch(records);
}

// Exports the checked rows as shown in the table, one CSV line per recorder in checkedKeys order.
void NvrNetworkPanel::on_exportBtnClicked()
{
    const QStringList macs = m_table->checkedKeys();
    if (macs.isEmpty()) {
        tell(langText(110026, QStringLiteral("Please select one NVR device at least.")));
        return;
    }
    const QString proposed = NvrListCsv::proposedFileName(QDateTime::currentDateTime());
    // An installed path chooser replaces the save dialog. An empty path from either one means
    // cancel, and nothing is written or reported.
    const QString path =
        m_choosePath
            ? m_choosePath(proposed)
            : QFileDialog::getSaveFileName(this, langText(20067, QStringLiteral("Save Device List to")),
                                           proposed, QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    QList<QStringList> rows;
    for (const QString& mac : macs) {
        // Each line starts with the row's view number and then takes the cells from the name
        // column through the uptime column (11 cells). The check, web page, order and result
        // columns are left out.
        QStringList row{QString::number(m_table->viewNumber(mac))};
        for (int column = NameColumn; column <= UptimeColumn; ++column)
            row.append(m_table->cellText(mac, column));
        rows.append(row);
    }
    if (!NvrListCsv::write(path, rows)) {
        tell(langText(20068, QStringLiteral("Failed to export.")));
        return;
    }
    tell(langText(20066, QStringLiteral("Export Done.")), false);
}

// Activation needs at least one checked recorder, and every checked recorder must be inactive.
void NvrNetworkPanel::on_activateBtnClicked()
{
    const QList<ZvNvrCtrl> checked = checkedRecorders();
    if (checked.isEmpty()) {
        tell(langText(110026, QStringLiteral("Please select one NVR device at least.")));
        return;
    }
    QStringList macs;
    for (const ZvNvrCtrl& recorder : checked) {
        // One active recorder cancels the whole request, and no MAC is emitted.
        if (!NvrModifyForm::isInactive(recorder)) {
            tell(langText(85006, QStringLiteral("The activated Camera is not allowed to reactivate.")));
            return;
        }
        macs.append(recorder.mac());
    }
    // The user must accept this notice before activateRecorders is emitted.
    if (!ask(langText(85012,
                      QStringLiteral("The NVR password will also be used to activate the PoE channels."))))
        return;
    emit activateRecorders(macs);
}

void NvrNetworkPanel::modifyFinished()
{
    m_table->resortAndScrollToTop();
}

// A MAC already known becomes an update. With updateItem this never loops, because each function
// calls the other only in the opposite case.
void NvrNetworkPanel::insertItem(const ZvNvrCtrl& nvrCtrl)
{
    if (m_recorders.contains(nvrCtrl.mac())) {
        updateItem(nvrCtrl);
        return;
    }
    m_recorders.insert(nvrCtrl.mac(), nvrCtrl);
    m_table->insertRow(rowOf(nvrCtrl));
}

// Replaces the stored record and redraws the row from it. An unknown MAC is inserted instead.
void NvrNetworkPanel::updateItem(const ZvNvrCtrl& nvrCtrl)
{
    if (!m_recorders.contains(nvrCtrl.mac())) {
        insertItem(nvrCtrl);
        return;
    }
    m_recorders.insert(nvrCtrl.mac(), nvrCtrl);
    m_table->updateRow(rowOf(nvrCtrl));
}

// The map and the table are cleared together so that checked keys never point at missing records.
void NvrNetworkPanel::deleteAllItem()
{
    m_recorders.clear();
    m_table->deleteAllItem();
}

void NvrNetworkPanel::deleteItem(const QString& mac)
{
    m_recorders.remove(mac);
    m_table->removeRow(mac);
}

// Searching, sorting, clicks and select-all are handled entirely by the table.
void NvrNetworkPanel::searchItem(const QString& strToSearch)
{
    m_table->searchItem(strToSearch);
}

void NvrNetworkPanel::sortByColumn(int section)
{
    m_table->sortByColumn(section);
}

void NvrNetworkPanel::tableItemClicked(const QModelIndex& index)
{
    m_table->tableItemClicked(index);
}

void NvrNetworkPanel::onSelectAllCheckBoxClicked(bool isChecked)
{
    m_table->onSelectAllCheckBoxClicked(isChecked);
}

// The MAC is normalized so it matches the keys. Unknown recorders are ignored, and a known one has
// its row rebuilt so the status cell shows the new activation state.
void NvrNetworkPanel::slot_updateActivateStatu(const QString& sMac, int activateStatus)
{
    const QString mac = ZvMac::normalized(sMac);
    if (!m_recorders.contains(mac))
        return;
    ZvNvrCtrl recorder = m_recorders.value(mac);
    recorder.setActiveStatus(activateStatus);
    updateItem(recorder);
}
