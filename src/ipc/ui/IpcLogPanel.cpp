/*
 * A camera log page. On the left, a table fed by the full camera list lets the user pick one
 * camera; on the right sit action buttons, time and type filters, a log table and paging. Refresh
 * and the three downloads go through start, which finds the camera and a local path, then logs in
 * and saves the file on a worker QThread. finish then runs on the GUI thread, reports the outcome
 * through m_ask and, for Refresh, loads the file into m_browser. Search, paging and CSV export
 * work on what m_browser has loaded, and showBrowserPage redraws the summary and rows from it.
 * m_busy blocks a second camera action until finish runs, and the destructor waits for any worker
 * still running.
 */
#include "ipc/ui/IpcLogPanel.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "ipc/CameraLogFiles.h"
#include "ipc/CameraLogTypes.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcLogCustomDownloadDlg.h"
#include "ipc/ui/IpcPageHost.h"
#include "sdk/ZvIpcSdk.h"
#include "widgets/ui/MessageTipBox.h"
#include "widgets/ui/ShowInFolder.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <limits>

namespace {

// English fallbacks for the main-type names, indexed by main-type code.
constexpr char kMainTypeTexts[CameraLogTypes::kMainTypeCount][16] = {"All Types", "Event", "Operation",
                                                                     "Information", "Exception"};
// Language ids and fallbacks for the seven log columns, matching the seven-column view and the
// seven cells that showBrowserPage writes per row.
constexpr int kHeaderIds[7] = {32000, 32001, 32002, 32003, 32004, 32005, 32006};
constexpr char kHeaderTexts[7][12] = {"Time", "Main Type", "Sub Type", "Param", "User", "IP", "Detail"};

// Texts of type codes come from the language files; without one the id itself is shown.
QString codeText(int code)
{
    // Every code maps to language id kTextBase + code. Example: code 2 looks up kTextBase + 2 and
    // falls back to "Operation". A code outside the main types falls back to the id's own number.
    const int id = CameraLogTypes::kTextBase + code;
    if (code >= 0 && code < CameraLogTypes::kMainTypeCount)
        return langText(id, QLatin1String(kMainTypeTexts[code]));
    return langText(id, QString::number(id));
}

qint32 secondsOf(const QDateTime& time)
{
    // Clamped to 0 through the qint32 maximum, so a time before the epoch becomes 0 and a later
    // one beyond the range saturates instead of wrapping.
    return qint32(qBound<qint64>(0, time.toSecsSinceEpoch(), std::numeric_limits<qint32>::max()));
}

} // namespace

IpcLogPanel::IpcLogPanel(IpcPageHost& host, IpcDeviceLists* lists, QWidget* parent)
    : QWidget(parent), m_host(host), m_modelCodes(CameraPlatform::configuredModelCodes()),
      m_baseDir(AppPaths::writableDir())
{
    setObjectName(QStringLiteral("IpcLogPanel"));
    QVector<IpcTableColumn> columns;
    // With the test below, the table keeps the number and order columns plus the text columns for
    // these fields; the check box, status, web page, result and the other text columns are
    // dropped.
    const QList<IpcField> shown{IpcField::None, IpcField::DeviceName, IpcField::Mac,    IpcField::Address,
                                IpcField::Port, IpcField::Model,      IpcField::Version};
    for (const IpcTableColumn& column : IpcDeviceTable::networkPageColumns()) {
        const auto kind = column.column.kind;
        if (kind == DeviceColumn::Kind::Number || kind == DeviceColumn::Kind::Order ||
            (kind == DeviceColumn::Kind::Text && shown.contains(column.field)))
            columns.append(column);
    }
    m_table = new IpcDeviceTable(columns, QStringLiteral("LOG"), this);
    // Unfiltered, so every known camera can be picked; rowClicked goes to selectCamera.
    m_table->attach(lists, false);
    connect(m_table, &DeviceTable::rowClicked, this, &IpcLogPanel::selectCamera);
    // Every message box of the page goes through this callable. The box is modal, its fifth
    // argument is true only for questions, and the call returns true only when the box is
    // accepted.
    m_ask = [this](MessageTipBox::Kind kind, const QString& title, const QString& text) {
        MessageTipBox box(kind, title, text, kind == MessageTipBox::Kind::Question, this);
        return box.exec() == QDialog::Accepted;
    };
    m_showInFolder = &showInFolder;

    // Registers each button under its object name in m_buttons, which retranslate uses to set the
    // texts. Camera actions also go into m_actionButtons, the only buttons that setBusy disables
    // during a transfer.
    const auto button = [this](const char* name, void (IpcLogPanel::*slot)(), bool cameraAction) {
        auto* created = new QPushButton(this);
        created->setObjectName(QLatin1String(name));
        connect(created, &QPushButton::clicked, this, slot);
        m_buttons.insert(QLatin1String(name), created);
        if (cameraAction)
            m_actionButtons.append(created);
        return created;
    };
    auto* actions = new QHBoxLayout;
    actions->addWidget(button("refreshLogButton", &IpcLogPanel::OnBtnRefreshLog, true));
    actions->addWidget(button("downloadLogButton", &IpcLogPanel::OnBtnDownloadLog, true));
    actions->addWidget(button("downloadConfigButton", &IpcLogPanel::OnBtnDownloadCfg, true));
    actions->addWidget(button("customDownloadButton", &IpcLogPanel::OnBtnDownloadCustom, true));
    actions->addStretch();
    actions->addWidget(button("exportCsvButton", &IpcLogPanel::onExportCsvClicked, false));
    actions->addWidget(button("fileDecryptionButton", &IpcLogPanel::onDecryptionBtnClicked, false));

    const QDateTime now = QDateTime::currentDateTime();
    // The default search range is the last 24 hours.
    m_start = new QDateTimeEdit(now.addDays(-1), this);
    m_end = new QDateTimeEdit(now, this);
    for (QDateTimeEdit* edit : {m_start, m_end}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
    }
    m_start->setObjectName(QStringLiteral("logStartTime"));
    m_end->setObjectName(QStringLiteral("logEndTime"));
    m_mainType = new QComboBox(this);
    m_mainType->setObjectName(QStringLiteral("logMainType"));
    m_subType = new QComboBox(this);
    m_subType->setObjectName(QStringLiteral("logSubType"));
    m_subType->setMinimumWidth(160);
    for (int index = 0; index < CameraLogTypes::kMainTypeCount; ++index)
        m_mainType->addItem(QString());
    connect(m_mainType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IpcLogPanel::OnSelchangeComboMaintype);
    auto* filters = new QHBoxLayout;
    filters->addWidget(m_start);
    filters->addWidget(m_end);
    filters->addWidget(m_mainType);
    filters->addWidget(m_subType);
    filters->addWidget(button("searchLogButton", &IpcLogPanel::OnBtnSearchlog, false));
    filters->addStretch();

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("logSummary"));
    m_view = new QTableWidget(0, 7, this);
    m_view->setObjectName(QStringLiteral("logView"));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(0, 150);

    m_pageEdit = new QLineEdit(this);
    m_pageEdit->setObjectName(QStringLiteral("logPageEdit"));
    m_pageEdit->setMaximumWidth(70);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("logPageLabel"));
    auto* paging = new QHBoxLayout;
    paging->addStretch();
    paging->addWidget(button("logPreviousButton", &IpcLogPanel::OnBtnPre, false));
    paging->addWidget(button("logNextButton", &IpcLogPanel::OnBtnNext, false));
    paging->addWidget(m_pageEdit);
    paging->addWidget(button("logGoButton", &IpcLogPanel::OnBtnGo, false));
    paging->addWidget(m_pageLabel);

    auto* right = new QVBoxLayout;
    right->addLayout(actions);
    right->addLayout(filters);
    right->addWidget(m_summary);
    right->addWidget(m_view, 1);
    right->addLayout(paging);
    auto* box = new QHBoxLayout(this);
    box->addWidget(m_table, 2);
    box->addLayout(right, 3);
    // Sets every text and builds the first sub-type list.
    retranslate();
}

IpcLogPanel::~IpcLogPanel()
{
    // Workers are parented to the panel in start, so any that have not been deleted yet are found
    // here. Waiting keeps a running worker from outliving m_files, which it reaches through a
    // pointer.
    for (QThread* worker : findChildren<QThread*>())
        worker->wait();
}

void IpcLogPanel::retranslate()
{
    m_table->retranslate();
    // Each name matches a button registered in the constructor, so value() finds it.
    const struct
    {
        const char* name;
        int id;
        const char* text;
    } texts[] = {{"refreshLogButton", 990920, "Refresh"},
                 {"downloadLogButton", 990921, "Download Log"},
                 {"downloadConfigButton", 990922, "Export Configuration"},
                 {"customDownloadButton", 75008, "Custom Download"},
                 {"exportCsvButton", 990923, "Export CSV"},
                 {"fileDecryptionButton", 90074, "File Decryption"},
                 {"searchLogButton", 990924, "Search"},
                 {"logPreviousButton", 990925, "Previous"},
                 {"logNextButton", 990926, "Next"},
                 {"logGoButton", 990927, "Go"}};
    for (const auto& text : texts)
        m_buttons.value(QLatin1String(text.name))->setText(langText(text.id, QLatin1String(text.text)));
    // The index is kept so the sub-type list can be rebuilt for the current main type in the new
    // language; that rebuild resets the sub-type selection to "all".
    const int mainIndex = m_mainType->currentIndex();
    for (int index = 0; index < CameraLogTypes::kMainTypeCount; ++index)
        m_mainType->setItemText(index, codeText(index));
    OnSelchangeComboMaintype(mainIndex);
    QStringList headers;
    for (int column = 0; column < 7; ++column)
        headers << langText(kHeaderIds[column], QLatin1String(kHeaderTexts[column]));
    m_view->setHorizontalHeaderLabels(headers);
    // Redraws the rows only when a log is loaded.
    showBrowserPage(m_browser.isLoaded());
}

QString IpcLogPanel::pageLabel() const
{
    return m_pageLabel->text();
}

int IpcLogPanel::logRowCount() const
{
    return m_view->rowCount();
}

QString IpcLogPanel::logCell(int row, int column) const
{
    const QTableWidgetItem* item = m_view->item(row, column);
    return item ? item->text() : QString();
}

void IpcLogPanel::warn(int id, const char* text)
{
    // An error box titled Warning, with its text looked up by id.
    m_ask(MessageTipBox::Kind::Error, langText(100013, QStringLiteral("Warning")),
          langText(id, QLatin1String(text)));
}

void IpcLogPanel::prompt(int id, const char* text)
{
    // An information box titled Prompt; its answer is ignored.
    ask(MessageTipBox::Kind::Info, langText(id, QLatin1String(text)));
}

bool IpcLogPanel::ask(MessageTipBox::Kind kind, const QString& text)
{
    return m_ask(kind, langText(102101, QStringLiteral("Prompt")), text);
}

bool IpcLogPanel::rowSelected() const
{
    // A camera that left the table since it was picked no longer counts as selected.
    return !m_selectedMac.isEmpty() && m_table->rowOfKey(m_selectedMac) >= 0;
}

bool IpcLogPanel::selectedTarget(Target& target)
{
    // A camera that is not selected, or that has left the table, gets a warning and stops the
    // action.
    const int row = m_selectedMac.isEmpty() ? -1 : m_table->rowOfKey(m_selectedMac);
    if (row < 0) {
        warn(90010, "Please select one device.");
        return false;
    }
    target.mac = m_selectedMac;
    target.address = m_table->cellText(row, m_table->columnOf(IpcField::Address));
    // The port is parsed back from the cell text.
    target.port = m_table->cellText(row, m_table->columnOf(IpcField::Port)).toInt();
    target.model = m_table->cellText(row, m_table->columnOf(IpcField::Model));
    return true;
}

void IpcLogPanel::setBusy(bool busy)
{
    m_busy = busy;
    // Only the camera actions are disabled; search, paging, export and decryption stay usable
    // during a transfer.
    for (QPushButton* button : qAsConst(m_actionButtons))
        button->setEnabled(!busy);
}

void IpcLogPanel::start(Action action, int fileType, const QString& remotePath)
{
    Target target;
    // The busy check makes camera actions run one at a time.
    if (m_busy || !selectedTarget(target))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    QString path;
    // Refresh writes to a browse path per MAC, so each refresh replaces it; the downloads write to
    // paths built from the address and the current time.
    switch (action) {
    case Action::Refresh:
        path = CameraLogFiles::browsedLogPath(m_baseDir, target.mac);
        break;
    case Action::DownloadLog:
        path = CameraLogFiles::savedLogPath(m_baseDir, target.address, now);
        break;
    case Action::DownloadConfig:
        path = CameraLogFiles::savedConfigPath(m_baseDir, target.address, now);
        break;
    case Action::DownloadCustom:
        path = CameraLogFiles::savedCustomPath(m_baseDir, target.address, now, remotePath);
        break;
    }
    // The model check and the credentials are read on the GUI thread before the worker starts; the
    // worker gets only copies.
    const bool supported = CameraPlatform::supportsFiles(target.model, m_modelCodes);
    const QString user = m_host.userName();
    const QString password = m_host.password();
    setBusy(true);
    // Shared between the worker lambda and the finished handler, so it lives until the later of
    // the two ends.
    auto outcome = std::make_shared<Outcome>();
    CameraFileFetch* files = &m_files;
    QThread* worker = QThread::create([=] {
        // Login comes first, so bad credentials are reported even for a model that cannot fetch
        // files. A negative handle stops the worker.
        outcome->handle =
            files->login({target.mac, target.address, target.port}, user, password, &outcome->lastError);
        if (outcome->handle < 0)
            return;
        outcome->folderMade = QDir().mkpath(QFileInfo(path).path());
        outcome->supported = supported;
        // A folder that cannot be made, or an unsupported model, ends the worker before any save;
        // finish reads these flags in that order.
        if (!outcome->folderMade || !supported)
            return;
        // Indexed by int(action), so the entries follow Action's values: Refresh and DownloadLog
        // both fetch the log, and the two tables in finish are laid out the same way.
        static constexpr CameraFileFetch::Kind kKinds[] = {
            CameraFileFetch::Kind::Log, CameraFileFetch::Kind::Log, CameraFileFetch::Kind::Configuration,
            CameraFileFetch::Kind::Custom};
        outcome->result = files->save(kKinds[int(action)], path, fileType, remotePath);
    });
    // Parenting lets the destructor find and wait for the thread.
    worker->setParent(this);
    QPointer<IpcLogPanel> self(this);
    // The handler runs in the panel's thread; self is checked so a destroyed panel is never
    // called.
    connect(worker, &QThread::finished, this, [self, worker, action, target, path, outcome] {
        worker->deleteLater();
        if (self)
            self->finish(action, target, path, *outcome);
    });
    worker->start();
}

void IpcLogPanel::finish(Action action, const Target& target, const QString& path, const Outcome& outcome)
{
    setBusy(false);
    // actionFinished is emitted on every return path below.
    const auto done = qScopeGuard([this] { emit actionFinished(); });
    if (outcome.handle < 0) {
        static const struct
        {
            int id;
            const char* text;
        } credentials[] = {{87000, "Fail to show log, username or password is incorrect."},
                           {87001, "Fail to download log file, username or password is incorrect."},
                           {87002, "Fail to export configuration file, username or password is incorrect."},
                           {87012, "Fail to custom download, username or password is incorrect."}};
        // A no-permission login gets its own message; any other login failure gets the credential
        // message for this action.
        if (outcome.lastError == kZvErrorNoPermission)
            prompt(63030, "Fail to login, no permission.");
        else
            prompt(credentials[int(action)].id, credentials[int(action)].text);
        return;
    }
    if (!outcome.supported) {
        // An unsupported model ends Refresh silently; the downloads show a message.
        if (action != Action::Refresh)
            prompt(87003, "TI camera are not supported to do this operation!");
        return;
    }
    // Success needs both the folder and a zero save result; each finished transfer is written to
    // the host log with the address, the file name and a failure flag.
    const bool ok = outcome.folderMade && outcome.result == 0;
    m_host.writeLog(QStringLiteral("%1 %2").arg(target.address, QFileInfo(path).fileName()), !ok);
    if (action == Action::Refresh) {
        if (!ok) {
            prompt(87008, "Fail to refresh log.");
            return;
        }
        // A log the page cannot read leaves the page as it was.
        const bool loaded = m_browser.load(path);
        if (!loaded)
            ask(MessageTipBox::Kind::Error,
                langText(990928, QStringLiteral("The camera's log cannot be read: %1"))
                    .arg(m_browser.error()));
        else
            showBrowserPage(true);
        return;
    }
    // Entry 0 is never used, because Refresh has already returned above.
    static const struct
    {
        int okId;
        int failId;
        const char* okText;
        const char* failText;
    } saved[] = {{0, 0, "", ""},
                 {87005, 87004, "Download log file successfully. Open path?", "Fail to download log file!"},
                 {10027, 87006, "Save Operation Logs file successfully. Open path?",
                  "Fail to export configuration file!"},
                 {87014, 87013, "Custom download successfully. Open path?", "Fail to custom download!"}};
    const auto& texts = saved[int(action)];
    if (!ok) {
        prompt(texts.failId, texts.failText);
        return;
    }
    // The folder is opened only when the user accepts the question.
    if (ask(MessageTipBox::Kind::Question, langText(texts.okId, QLatin1String(texts.okText))))
        m_showInFolder(path);
}

void IpcLogPanel::showBrowserPage(bool shown)
{
    // The rows are always cleared and the page label always rewritten; without a loaded log the
    // summary is cleared too.
    m_view->setRowCount(0);
    const CameraLogPaging& paging = m_browser.paging();
    m_pageLabel->setText(paging.label() + QLatin1Char(' ') + langText(75003, QStringLiteral("Page(s)")));
    if (!m_browser.isLoaded()) {
        m_summary->clear();
        return;
    }
    qint32 oldest = 0;
    qint32 newest = 0;
    qint64 rows = 0;
    // The summary is replaced only when span succeeds, with the row count and the oldest and
    // newest times.
    if (m_browser.database().span(oldest, newest, rows))
        m_summary->setText(
            langText(990929, QStringLiteral("%1 rows from %2 to %3"))
                .arg(rows)
                .arg(QDateTime::fromSecsSinceEpoch(oldest).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                     QDateTime::fromSecsSinceEpoch(newest).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    // With shown false, such as a search that found nothing, the summary stays and the table stays
    // empty.
    if (!shown)
        return;
    const QVector<CameraLogRow>& logRows = m_browser.rows();
    m_view->setRowCount(logRows.size());
    // Each log entry becomes one row; the type codes go through codeText, so unknown codes show
    // their language id.
    for (int row = 0; row < logRows.size(); ++row) {
        const CameraLogRow& entry = logRows.at(row);
        const QStringList cells{
            QDateTime::fromSecsSinceEpoch(entry.time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            codeText(entry.mainType),
            codeText(entry.subType),
            codeText(entry.param),
            entry.user,
            entry.ip,
            entry.detail};
        for (int column = 0; column < cells.size(); ++column)
            m_view->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
}

void IpcLogPanel::OnBtnRefreshLog()
{
    start(Action::Refresh);
}

void IpcLogPanel::OnBtnDownloadLog()
{
    start(Action::DownloadLog);
}

void IpcLogPanel::OnBtnDownloadCfg()
{
    start(Action::DownloadConfig);
}

void IpcLogPanel::OnBtnDownloadCustom()
{
    // Checked before the dialog opens, so no file type is asked for while busy; start checks
    // again.
    if (m_busy)
        return;
    IpcLogCustomDownloadDlg dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        start(Action::DownloadCustom, dialog.fileType(), dialog.remotePath());
}

void IpcLogPanel::OnBtnSearchlog()
{
    Target target;
    if (!selectedTarget(target))
        return;
    const QDateTime start = m_start->dateTime();
    const QDateTime end = m_end->dateTime();
    // Dates are compared first, then whole seconds, so the end must come at least one second after
    // the start. Example: 10:00:00.900 to 10:00:00.100 on the same day is the same second and is
    // refused.
    if (end.date() < start.date() ||
        (end.date() == start.date() &&
         end.time().msecsSinceStartOfDay() / 1000 <= start.time().msecsSinceStartOfDay() / 1000)) {
        warn(900115, "Please check the time!");
        return;
    }
    // Without a loaded log the search stops silently after the checks.
    if (!m_browser.isLoaded())
        return;
    CameraLogQuery filter;
    filter.startTime = secondsOf(start);
    filter.endTime = secondsOf(end);
    filter.mainType = m_mainType->currentIndex();
    // The sub-type combo index (0 meaning all) is mapped to a code for the chosen main type.
    filter.subType = CameraLogTypes::subTypeFor(filter.mainType, m_subType->currentIndex());
    // Rows are shown only when the search reports a result.
    showBrowserPage(m_browser.search(filter));
}

void IpcLogPanel::OnBtnGo()
{
    // Paging needs a selected camera, and the view is redrawn only when the browser moved to
    // another page.
    if (rowSelected() && m_browser.go(m_pageEdit->text()))
        showBrowserPage(true);
}

void IpcLogPanel::OnBtnNext()
{
    if (rowSelected() && m_browser.next())
        showBrowserPage(true);
}

void IpcLogPanel::OnBtnPre()
{
    if (rowSelected() && m_browser.previous())
        showBrowserPage(true);
}

void IpcLogPanel::OnSelchangeComboMaintype(int index)
{
    // The list is rebuilt as an "all" entry followed by the codes base through base + count - 1 of
    // this main type, with the selection reset to "all".
    m_subType->clear();
    m_subType->addItem(codeText(kCameraLogAllSubTypes));
    const int base = CameraLogTypes::subTypeBase(index);
    for (int code = base; code < base + CameraLogTypes::subTypeCount(index); ++code)
        m_subType->addItem(codeText(code));
    m_subType->setCurrentIndex(0);
}

void IpcLogPanel::onDecryptionBtnClicked()
{
    emit decryptFileRequested();
}

bool IpcLogPanel::exportCsvTo(const QString& path)
{
    QString error;
    // When no log is loaded, error stays empty, so the message shows an empty reason.
    if (!m_browser.isLoaded() ||
        !CameraLogFiles::exportCsv(m_browser.database(), m_browser.filter(), path, &error)) {
        ask(MessageTipBox::Kind::Error,
            langText(990930, QStringLiteral("Fail to export the log: %1")).arg(error));
        return false;
    }
    if (ask(MessageTipBox::Kind::Question,
            langText(990931, QStringLiteral("Export the log successfully. Open path?"))))
        m_showInFolder(path);
    return true;
}

void IpcLogPanel::onExportCsvClicked()
{
    if (!m_browser.isLoaded())
        return;
    // The default name is a timestamped CSV file in a LogFiles folder under the base directory,
    // created first so the save dialog can open there.
    const QString folder = m_baseDir + QStringLiteral("/LogFiles");
    QDir().mkpath(folder);
    const QString path = QFileDialog::getSaveFileName(
        this, langText(990923, QStringLiteral("Export CSV")),
        folder + QStringLiteral("/") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
            QStringLiteral("_Log.csv"),
        QStringLiteral("CSV (*.csv)"));
    // A cancelled save dialog returns an empty path, and nothing is exported.
    if (!path.isEmpty())
        exportCsvTo(path);
}
