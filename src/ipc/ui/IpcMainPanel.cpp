/*
 * Builds the camera page: a stack of sub-pages above the operation log, split vertically. Every
 * sub-page starts as a placeholder label, except the network page, which is built at once. The
 * constructor then swaps in the real setting, upgrade, preview and log panels through
 * setSubPageWidget, which keeps m_pages (sub-page index to current widget) in step with the stack.
 * Discovery is either the service passed in or one the panel creates. An owned service is started
 * last in the constructor and stopped in the destructor. The panels reach the host through
 * IpcPageHost for the login, the log and refreshes, and the search text reaches each table through
 * searchThingChanged.
 */
#include "ipc/ui/IpcMainPanel.h"

#include "base/Language.h"
#include "base/PageNames.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcLogPanel.h"
#include "ipc/ui/IpcNetworkPanel.h"
#include "ipc/ui/IpcPreviewPanel.h"
#include "ipc/ui/IpcSettingPanel.h"
#include "ipc/ui/IpcUpgradePanel.h"
#include "widgets/ui/MessageTipBox.h"
#include "widgets/ui/OperationLogView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

const QList<int>& IpcMainPanel::subPages()
{
    // The order of this list is the order of the widgets in the stack, so NetworkPage, added
    // first, is the page shown at start. The values are sub-page keys, not stack positions:
    // OtherPage is 10 but sits eighth in the stack.
    static const QList<int> pages{NetworkPage, SettingPage, PreviewPage, UpgradePage,
                                  LogPage,     OemPage,     MacsnPage,   OtherPage};
    return pages;
}

IpcMainPanel::IpcMainPanel(QWidget* parent, DiscoveryService* service) : QWidget(parent)
{
    setObjectName(QStringLiteral("IpcMainPanel"));
    // With no service given, the panel owns one through m_ownService. m_service then points either
    // at it or at the caller's service, and every later use goes through m_service.
    if (!service) {
        m_ownService = std::make_unique<DiscoveryService>();
        service = m_ownService.get();
    }
    m_service = service;

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("ipcPageStack"));
    // The network page is built in this loop, so m_networkTable and m_networkPanel exist before
    // the attach call and retranslate below use them. Every other index gets a placeholder that
    // setSubPageWidget can later replace.
    for (int index : subPages()) {
        QWidget* page = index == NetworkPage ? buildNetworkPage() : buildPlaceholder(index);
        m_pages.insert(index, page);
        m_stack->addWidget(page);
    }
    // This must come after the loop: setSubPageWidget only replaces an index that already has a
    // widget in m_pages, and it silently does nothing otherwise.
    setSubPageWidget(SettingPage, new IpcSettingPanel(*m_service, *this, this));
    connect(m_stack, &QStackedWidget::currentChanged, this, &IpcMainPanel::onStackWidgetChanged);

    m_log = new OperationLogView(QStringLiteral("IPC"), this);
    connect(this, &IpcMainPanel::sig_LOG, m_log, &OperationLogView::appendLog);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("ipcSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_stack);
    m_splitter->addWidget(m_log);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({700, 160});
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_splitter);

    // The camera pages' tables take their rows from the lists themselves: one feed, not a relay.
    connect(m_service, &DiscoveryService::sig_modifyIpcSuccess, this, &IpcMainPanel::sig_modifyIpcSuccess);
    // The network table was created inside buildNetworkPage; it gets its rows only from here on.
    m_networkTable->attach(lists(), false);
    m_upgradePanel = new IpcUpgradePanel(*lists(), *this, this);
    connect(m_upgradePanel, &IpcUpgradePanel::firmwareCatalogueRequested, this,
            &IpcMainPanel::firmwareCatalogueRequested);
    setSubPageWidget(UpgradePage, m_upgradePanel);
    auto* preview = new IpcPreviewPanel(*m_service, *this, this);
    setSubPageWidget(PreviewPage, preview);
    // The preview refuses a camera being upgraded, and an upgrade ends the preview of its cameras.
    connect(preview, &IpcPreviewPanel::checkIsUpgrading, m_upgradePanel,
            &IpcUpgradePanel::OnCheckIsUpgrading);
    connect(m_upgradePanel, &IpcUpgradePanel::returnIsUpgrading, preview,
            &IpcPreviewPanel::ReturnIsUpgrading);
    connect(m_upgradePanel, &IpcUpgradePanel::checkIsPreviewing, preview, &IpcPreviewPanel::CheckPreview);
    connect(this, &IpcMainPanel::searchThingChanged, preview->table(), &DeviceTable::searchItem);
    connect(this, &IpcMainPanel::refresh, preview, &IpcPreviewPanel::restore);
    connect(this, &IpcMainPanel::searchThingChanged, m_networkTable, &DeviceTable::searchItem);
    // The log panel gets the host and the camera lists. Its search hookup is made on its own
    // table, like the preview's.
    auto* logPanel = new IpcLogPanel(*this, lists(), this);
    connect(logPanel, &IpcLogPanel::decryptFileRequested, this, &IpcMainPanel::decryptFileRequested);
    connect(this, &IpcMainPanel::searchThingChanged, logPanel->table(), &DeviceTable::searchItem);
    setSubPageWidget(LogPage, logPanel);

    // A refresh blocks further ones for a few seconds: the countdown lowers the busy counter once a second.
    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &IpcMainPanel::setRefreshInterval);
    m_countdown->start();

    // This runs after every real panel is installed, so the qobject_cast calls in retranslate find
    // those panels instead of placeholders.
    retranslate();
    // Only a service the panel created is started here; a service passed in is left to its owner.
    // Starting comes after every connection above is made.
    if (m_ownService)
        m_service->start();
}

IpcMainPanel::~IpcMainPanel()
{
    // This mirrors the constructor: only an owned service is stopped, and the unique_ptr then
    // destroys it.
    if (m_ownService)
        m_service->stop();
}

IpcDeviceLists* IpcMainPanel::lists() const
{
    return m_service->lists();
}

QWidget* IpcMainPanel::buildNetworkPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("ipcNetworkPage"));
    // The table is created before the network panel, which holds a reference to it (constructed
    // below).
    m_networkTable =
        new IpcDeviceTable(IpcDeviceTable::networkPageColumns(), QStringLiteral("NETWORK"), page);
    connect(m_networkTable, &DeviceTable::countsChanged, this, &IpcMainPanel::updateCounts);

    auto* tools = new QWidget(page);
    tools->setObjectName(QStringLiteral("ipcToolArea"));
    tools->setAttribute(Qt::WA_StyledBackground);
    m_countLabel = new QLabel(tools);
    m_countLabel->setObjectName(QStringLiteral("deviceCountLabel"));
    m_decryptButton = new QPushButton(tools);
    m_decryptButton->setObjectName(QStringLiteral("decryptFileButton"));
    m_decryptButton->setProperty("secondary", true);
    connect(m_decryptButton, &QPushButton::clicked, this, &IpcMainPanel::decryptFileRequested);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(m_countLabel);
    row->addStretch();
    row->addWidget(m_decryptButton);

    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(tools);
    // The form sits between the tool row and the table; the table gets stretch 1 so it takes the
    // remaining height.
    m_networkPanel = new IpcNetworkPanel(*m_service, *this, *m_networkTable, page);
    box->addWidget(m_networkPanel);
    box->addWidget(m_networkTable, 1);
    return page;
}

QWidget* IpcMainPanel::buildPlaceholder(int index)
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("pagePlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Records which sub-page the placeholder stands for. retranslate finds placeholders by object
    // name, not by this property.
    label->setProperty("subPage", index);
    return label;
}

void IpcMainPanel::setSubPageWidget(int index, QWidget* page)
{
    QWidget* old = m_pages.value(index);
    // An unknown index or a null page changes nothing; the new page is then not put in the stack.
    if (!old || !page)
        return;
    const int position = m_stack->indexOf(old);
    const bool wasCurrent = m_stack->currentWidget() == old;
    // Insert-then-remove keeps the page at the old placeholder's stack position. For example, a
    // placeholder at position 1 moves to 2 when the page is inserted at 1, and is then removed.
    // wasCurrent is captured first because removing the current widget changes which one is shown.
    // deleteLater defers the deletion instead of deleting the old widget at once.
    m_stack->insertWidget(position, page);
    m_stack->removeWidget(old);
    old->deleteLater();
    m_pages.insert(index, page);
    if (wasCurrent)
        m_stack->setCurrentWidget(page);
}

QWidget* IpcMainPanel::subPageWidget(int index) const
{
    return m_pages.value(index);
}

void IpcMainPanel::retranslate()
{
    m_networkTable->retranslate();
    m_networkPanel->retranslate();
    m_log->retranslate();
    if (auto* settings = qobject_cast<IpcSettingPanel*>(m_pages.value(SettingPage)))
        settings->retranslate();
    m_decryptButton->setText(langText(90074, QStringLiteral("File Decryption")));
    if (auto* logPanel = qobject_cast<IpcLogPanel*>(m_pages.value(LogPage)))
        logPanel->retranslate();
    if (auto* preview = qobject_cast<IpcPreviewPanel*>(m_pages.value(PreviewPage)))
        preview->retranslate();
    // This reuses the stored counts so the count label is rewritten in the new language.
    updateCounts(m_total, m_checked);
    // Placeholders are recognised by their object name, so pages that replaced them are skipped.
    // Each placeholder is labelled with the name of its sub-page key.
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (auto* label = qobject_cast<QLabel*>(it.value());
            label && label->objectName() == QLatin1String("pagePlaceholder"))
            label->setText(langText(990154, QStringLiteral("The %1 page is not part of this version yet."))
                               .arg(ipcPageName(it.key())));
    }
}

void IpcMainPanel::updateCounts(int total, int checked)
{
    m_total = total;
    m_checked = checked;
    m_countLabel->setText(
        langText(990153, QStringLiteral("Total: %1    Selected: %2")).arg(total).arg(checked));
}

void IpcMainPanel::setCurrentPage(int nIndex)
{
    QWidget* page = m_pages.value(nIndex);
    // An unknown index, or the page already current, is ignored.
    if (!page || nIndex == m_currentPage)
        return;
    m_currentPage = nIndex;
    m_stack->setCurrentWidget(page);
}

void IpcMainPanel::onStackWidgetChanged(int stackIndex)
{
    QWidget* shown = m_stack->widget(stackIndex);
    // Keeps m_currentPage right when the stack's current widget changes by other means than
    // setCurrentPage, such as a page swap in setSubPageWidget. A widget not in m_pages leaves the
    // value unchanged.
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (it.value() == shown)
            m_currentPage = it.key();
    }
}

void IpcMainPanel::showMessageBox(const QString& title, const QString& text)
{
    MessageTipBox::information(this, title, text);
}

void IpcMainPanel::writeLog(const QString& text, bool failure)
{
    // Host log entries carry no percent text and always get a timestamp.
    emit sig_LOG(text, failure, QString(), true);
}

void IpcMainPanel::requestRefresh()
{
    on_refresh();
}

void IpcMainPanel::on_refresh()
{
    // A refresh that the busy counter refuses did not happen: nobody is told it did.
    if (m_service->refresh() == 0)
        emit refresh();
}

void IpcMainPanel::setRefreshInterval()
{
    // Called once a second by m_countdown. Each call lowers the service's busy counter, which
    // eventually lets refresh accept again.
    m_service->countDown();
}

void IpcMainPanel::on_clearLogButton_clicked()
{
    m_log->on_clearLogButton_clicked();
}

void IpcMainPanel::on_saveLogButton_clicked()
{
    m_log->on_saveLogButton_clicked();
}

void IpcMainPanel::on_searchTextChanged(const QString& sSearch)
{
    // Stored so that searchText returns the latest text, for example to a panel asking later.
    m_search = sSearch;
    emit searchThingChanged(sSearch);
}

void IpcMainPanel::on_passwordChanged(const QString& passwd)
{
    m_password = passwd;
}

void IpcMainPanel::on_userChanged(const QString& user)
{
    m_user = user;
}

void IpcMainPanel::setUpgradeFirmwareFile(const QString& path)
{
    m_upgradePanel->slot_setBrowseFile(path);
}
