/*
 * Shows discovered recorders in a table keyed by MAC and, on request, queries each one's status,
 * uptime and cameras in the background. start creates one SDKThread per eligible recorder on
 * m_pool and tracks it by address in m_running. Results arrive through signals keyed by that
 * address and are mapped back to a MAC by macOfAddress. Status and uptime are kept in m_status and
 * m_uptime, so rows rebuilt by discovery keep what the last query found. statusFinished is emitted
 * when m_running becomes empty.
 */
#include "nvr/ui/NvrStatusPanel.h"

#include "base/Language.h"
#include "discovery/records/ZvMac.h"
#include "nvr/NvrModifyForm.h"
#include "nvr/status/SDKThread.h"
#include "nvr/ui/NvrTableColumn.h"
#include "widgets/ui/DeviceTable.h"
#include "widgets/ui/MessageTipBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Cell indices for the recorder table, which must match the column list in statusLayout.
enum Column
{
    CheckColumn,
    NumberColumn,
    NameColumn,
    StatusColumn,
    MacColumn,
    IpColumn,
    PortColumn,
    ModelColumn,
    VersionColumn,
    UptimeColumn,
    OrderColumn
};

// Column indices for the camera table. CameraColumns is the count, and retranslate's header labels
// and insertCamera's cells follow this order.
enum CameraColumn
{
    RecorderColumn,
    ChannelColumn,
    CameraAddressColumn,
    CameraPortColumn,
    ProtocolColumn,
    CameraNameColumn,
    StateColumn,
    CameraColumns
};

// Unlike the network page, there is one port column, and it is the port the table uses.
DeviceTableLayout statusLayout()
{
    using Kind = DeviceColumn::Kind;
    DeviceTableLayout layout;
    layout.logTag = QStringLiteral("[NVR]");
    layout.columns = {nvrTableColumn(Kind::Check, 0, "", "", 30),
                      nvrTableColumn(Kind::Number, 20065, "No.", "000", 40),
                      nvrTableColumn(Kind::Text, 110000, "Device Name", "Recorder-Lobby-01"),
                      nvrTableColumn(Kind::Text, 111001, "Status", "camera: 16 connected: 16", 160),
                      nvrTableColumn(Kind::Text, 110001, "MAC", "AA:BB:CC:00:11:22"),
                      nvrTableColumn(Kind::Text, 110002, "IP", "198.18.255.255"),
                      nvrTableColumn(Kind::Text, 110003, "Port", "65535"),
                      nvrTableColumn(Kind::Text, 110008, "Model", "KX-N1608-P"),
                      nvrTableColumn(Kind::Text, 110010, "Version", "V4.2.1 build 230101"),
                      nvrTableColumn(Kind::Text, 110011, "Run-up Time", "999 days 23:59:59"),
                      nvrTableColumn(Kind::Order, 0, "", "", 0)};
    layout.keyColumn = MacColumn;
    layout.addressColumn = IpColumn;
    layout.portColumn = PortColumn;
    return layout;
}

// The row has OrderColumn + 1 = 11 cells. The status cell is filled by insertItem from the query
// results, not here.
DeviceRow rowOf(const ZvNvrCtrl& nvr)
{
    NvrRowColumns columns;
    columns.count = OrderColumn + 1;
    columns.name = NameColumn;
    columns.mac = MacColumn;
    columns.address = IpColumn;
    columns.port = PortColumn;
    columns.model = ModelColumn;
    columns.version = VersionColumn;
    columns.uptime = UptimeColumn;
    return nvrRow(nvr, columns);
}

} // namespace

NvrStatusPanel::NvrStatusPanel(QWidget* parent, NvrStatusLibraries& libraries)
    : QWidget(parent), m_libraries(libraries)
{
    setObjectName(QStringLiteral("pageNvrStatus"));
    // insertCamera's argument type is registered so the signal can carry it from pool threads
    // through queued connections.
    qRegisterMetaType<NvrCameraEntry>("NvrCameraEntry");
    // At most kMaxParallelQueries queries run at once, and the rest wait in the pool's queue.
    m_pool.setMaxThreadCount(kMaxParallelQueries);
    m_table = new DeviceTable(statusLayout(), this);
    m_cameras = new QTableWidget(0, CameraColumns, this);
    m_cameras->setObjectName(QStringLiteral("cameraTableWidget"));
    m_cameras->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cameras->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_cameras->verticalHeader()->setVisible(false);
    m_cameras->horizontalHeader()->setStretchLastSection(true);
    m_batchButton = new QPushButton(this);
    m_batchButton->setObjectName(QStringLiteral("batchButton"));
    connect(m_batchButton, &QPushButton::clicked, this, &NvrStatusPanel::on_batchButton_clicked);
    // A click on the check box column only toggles the check. A click in any other column queries
    // that recorder.
    connect(m_table, &DeviceTable::rowClicked, this, [this](const QString& key, int column) {
        if (column != CheckColumn)
            queryRecorder(key);
    });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 8);
    buttons->addWidget(m_batchButton);
    buttons->addStretch();
    auto* top = new QWidget(this);
    auto* topBox = new QVBoxLayout(top);
    topBox->setContentsMargins(0, 0, 0, 0);
    topBox->addLayout(buttons);
    topBox->addWidget(m_table);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(m_cameras);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(splitter);
    retranslate();
}

NvrStatusPanel::~NvrStatusPanel()
{
    // The queries report to this page: none may run once it is gone.
    m_pool.waitForDone();
}

void NvrStatusPanel::retranslate()
{
    m_batchButton->setText(langText(991007, QStringLiteral("Get All Sttatus")));
    m_cameras->setHorizontalHeaderLabels(
        {langText(991000, QStringLiteral("NVR")), langText(991001, QStringLiteral("Channel")),
         langText(110002, QStringLiteral("IP")), langText(110003, QStringLiteral("Port")),
         langText(991002, QStringLiteral("Protocol")), langText(110000, QStringLiteral("Device Name")),
         langText(111001, QStringLiteral("Status"))});
    m_table->retranslate();
}

void NvrStatusPanel::setCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

// Both the user name and the password must be non-empty. Otherwise the warning goes to the sink if
// one is set, or to a modal box, and the caller stops.
bool NvrStatusPanel::credentialsMissing()
{
    if (!m_user.isEmpty() && !m_password.isEmpty())
        return false;
    const QString title = langText(100013, QStringLiteral("Warning"));
    const QString text = langText(111010, QStringLiteral("Invalid username or password"));
    if (m_sink)
        m_sink(title, text);
    else
        MessageTipBox::error(this, title, text);
    return true;
}

// Queries every recorder in the table, checked or not.
void NvrStatusPanel::on_batchButton_clicked()
{
    start(m_table->keys());
}

void NvrStatusPanel::nvrTableItemClicked(const QModelIndex& index)
{
    // Maps the clicked view row to a model row. A negative result means no row, and nothing is
    // queried.
    const int row = m_table->modelRowAt(index.row());
    if (row >= 0)
        queryRecorder(m_table->cellText(row, MacColumn));
}

void NvrStatusPanel::queryRecorder(const QString& mac)
{
    start({mac});
}

// The camera table is cleared once per call, so it lists only cameras reported by this round's
// queries.
void NvrStatusPanel::start(const QStringList& macs)
{
    if (macs.isEmpty() || credentialsMissing())
        return;
    m_cameras->setRowCount(0);
    for (const QString& mac : macs) {
        const ZvNvrCtrl recorder = m_recorders.value(mac);
        // Unknown MACs give a default record with an empty MAC and are skipped. So is any recorder
        // whose address is already being queried, including a second recorder with the same
        // address.
        if (recorder.mac().isEmpty() || m_running.contains(recorder.ipv4Address()))
            continue;
        // Inactive recorders get the inactive text without a query being started.
        if (NvrModifyForm::isInactive(recorder)) {
            m_status.insert(mac, NvrStatusQuery::inactiveText());
            m_table->setCellText(mac, StatusColumn, NvrStatusQuery::inactiveText());
            continue;
        }
        m_status.remove(mac);
        m_table->setCellText(mac, StatusColumn, QString());
        // The query gets the recorder's HTTP port and this page's client port. It is deleted after
        // it reports done.
        auto* query =
            new SDKThread(NvrStatusTarget{recorder.ipv4Address(), recorder.httpPort(), m_clientPort},
                          NvrStatusLogin{m_user, m_password}, m_libraries, this);
        connect(query, &SDKThread::changeStatus, this, &NvrStatusPanel::updateNVRStatus);
        connect(query, &SDKThread::changeUptime, this, &NvrStatusPanel::updateUptime);
        connect(query, &SDKThread::logMessage, this, &NvrStatusPanel::logMessage);
        connect(query, &SDKThread::insertCamera, this, &NvrStatusPanel::insertCamera);
        connect(query, &SDKThread::done, this, &NvrStatusPanel::getStatusFinish);
        connect(query, &SDKThread::done, query, &QObject::deleteLater);
        // The address is recorded before the pool starts the query, so done always finds it in
        // m_running.
        m_running.insert(recorder.ipv4Address());
        m_pool.start(query);
    }
}

// Linear search over the recorders. An address no recorder has gives an empty MAC.
QString NvrStatusPanel::macOfAddress(const QString& address) const
{
    for (auto it = m_recorders.cbegin(); it != m_recorders.cend(); ++it) {
        if (it->ipv4Address() == address)
            return it.key();
    }
    return QString();
}

// Stored by MAC so insertItem can restore it when discovery rebuilds the row.
void NvrStatusPanel::updateNVRStatus(const QString& target, const QString& status)
{
    const QString mac = macOfAddress(target);
    m_status.insert(mac, status);
    m_table->setCellText(mac, StatusColumn, status);
}

// Clears the stored status and every status cell. Stored uptimes are kept.
void NvrStatusPanel::clearNVRStatus()
{
    m_status.clear();
    for (const QString& mac : m_table->keys())
        m_table->setCellText(mac, StatusColumn, QString());
}

void NvrStatusPanel::updateUptime(const QString& target, const QString& uptime)
{
    const QString mac = macOfAddress(target);
    m_uptime.insert(mac, uptime);
    m_table->setCellText(mac, UptimeColumn, uptime);
}

// statusFinished fires only when the last running query ends. A batch of three, for example, emits
// it once, after the third finishes.
void NvrStatusPanel::getStatusFinish(const QString& target)
{
    m_running.remove(target);
    if (m_running.isEmpty())
        emit statusFinished();
}

// Appends one row per reported camera. The first cell is the recorder's address and the last is
// the connected or disconnected text.
void NvrStatusPanel::insertCamera(const QString& target, const NvrCameraEntry& camera)
{
    const int row = m_cameras->rowCount();
    m_cameras->insertRow(row);
    const QStringList cells = {target,
                               QString::number(camera.channel),
                               camera.address,
                               QString::number(camera.port),
                               QString::number(camera.protocol),
                               camera.name,
                               camera.connected() ? langText(991003, QStringLiteral("Connected"))
                                                  : langText(991004, QStringLiteral("Disconnected"))};
    for (int column = 0; column < cells.size(); ++column)
        m_cameras->setItem(row, column, new QTableWidgetItem(cells[column]));
}

// Query messages are forwarded with the failure flag false.
void NvrStatusPanel::logMessage(const QString& text)
{
    emit LogMessage(text, false);
}

// Only the stored record changes, so the next query sees the new activation state. The row is left
// as it is.
void NvrStatusPanel::slot_updateActivateStatu(const QString& sMac, int activateStatu)
{
    const QString mac = ZvMac::normalized(sMac);
    if (!m_recorders.contains(mac))
        return;
    m_recorders[mac].setActiveStatus(activateStatu);
}

// Stored status always replaces the status cell, empty if no query has reported. Stored uptime
// replaces the cell only if one was reported.
void NvrStatusPanel::insertItem(const ZvNvrCtrl& nvrCtrl)
{
    const bool known = m_recorders.contains(nvrCtrl.mac());
    m_recorders.insert(nvrCtrl.mac(), nvrCtrl);
    // What the queries found stays until the next query, also when discovery reports the recorder again.
    DeviceRow row = rowOf(nvrCtrl);
    row.cells[StatusColumn].text = m_status.value(nvrCtrl.mac());
    if (m_uptime.contains(nvrCtrl.mac()))
        row.cells[UptimeColumn].text = m_uptime.value(nvrCtrl.mac());
    if (known)
        m_table->updateRow(row);
    else
        m_table->insertRow(row);
}

// Inserting already updates rows that exist, so both slots behave the same.
void NvrStatusPanel::updateItem(const ZvNvrCtrl& nvrCtrl)
{
    insertItem(nvrCtrl);
}

// Stored status and uptime for the MAC are kept, so a recorder that reappears gets them back.
void NvrStatusPanel::deleteItem(const QString& mac)
{
    m_recorders.remove(mac);
    m_table->removeRow(mac);
}

void NvrStatusPanel::deleteAllItem()
{
    m_recorders.clear();
    m_table->deleteAllItem();
}

void NvrStatusPanel::searchItem(const QString& strToSearch)
{
    m_table->searchItem(strToSearch);
}

void NvrStatusPanel::sortByColumn(int section)
{
    m_table->sortByColumn(section);
}
