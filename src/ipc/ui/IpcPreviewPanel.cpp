/*
 * Lays out the preview page: live video with a Play/Stop button, three tuning forms in a stack
 * switched by exclusive buttons, Save/Cancel/Default, and the camera table underneath. Clicking a
 * row, or starting play, loads that camera through the PreviewTuningQueue. The queue's loaded
 * signal fills every form and keeps a copy in m_loaded for Cancel. Edits in any form go straight
 * to all checked cameras, and Save sends the current form's records. Cancel asks the queue to
 * undo, then puts m_loaded back into the forms. Play streams only the first checked camera, after
 * asking the upgrade page whether that camera is being upgraded.
 */
#include "IpcPreviewPanel.h"

#include "IpcDeviceTable.h"
#include "IpcPageHost.h"
#include "IpcPreviewDisplay.h"
#include "IpcPreviewEnhancement.h"
#include "IpcPreviewImage.h"
#include "PreviewTexts.h"
#include "VideoWidget.h"
#include "base/Language.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "ipc/CameraLogTypes.h"
#include "ipc/preview/PreviewScene.h"
#include "ipc/preview/PreviewTuning.h"
#include "sdk/ZvIpcSdk.h"
#include "widgets/ui/MessageTipBox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace PreviewTexts;

namespace {

// Keeps the network page's check, number and order columns. Of its text columns, only the six
// listed fields are kept, and columns of any other kind are dropped.
QVector<IpcTableColumn> previewColumns()
{
    QVector<IpcTableColumn> columns;
    const QList<IpcField> shown{IpcField::DeviceName, IpcField::Mac,   IpcField::Address,
                                IpcField::Port,       IpcField::Model, IpcField::Version};
    for (const IpcTableColumn& column : IpcDeviceTable::networkPageColumns()) {
        const auto kind = column.column.kind;
        if (kind == DeviceColumn::Kind::Check || kind == DeviceColumn::Kind::Number ||
            kind == DeviceColumn::Kind::Order ||
            (kind == DeviceColumn::Kind::Text && shown.contains(column.field)))
            columns.append(column);
    }
    return columns;
}

} // namespace

IpcPreviewPanel::IpcPreviewPanel(DiscoveryService& service, IpcPageHost& host, QWidget* parent,
                                 LivePlayCalls calls, std::unique_ptr<PreviewTuningQueue> tuning)
    : QWidget(parent), m_service(service), m_host(host), m_tuning(std::move(tuning))
{
    setObjectName(QStringLiteral("IpcPreviewPanel"));
    // Sets the camera library up once for the whole program; a second call keeps what is there.
    Zv_Sdk_Init();
    // When the caller passes no queue, tuning reaches the cameras through HttpSceneAccess.
    if (!m_tuning)
        m_tuning = std::make_unique<PreviewTuningQueue>(std::make_unique<HttpSceneAccess>());
    // The default warning is a message box over this page, and setWarner can replace it.
    m_warn = [this](const QString& title, const QString& text) {
        MessageTipBox::information(this, title, text);
    };
    m_table = new IpcDeviceTable(previewColumns(), QStringLiteral("PREVIEW"), this);
    m_table->attach(service.lists(), false);
    // A row click loads that camera's settings whether or not the row is checked. The column
    // argument is ignored.
    connect(m_table, &DeviceTable::rowClicked, this, [this](const QString& key, int) { loadCamera(key); });

    auto* videoArea = new QWidget(this);
    auto* videoBox = new QVBoxLayout(videoArea);
    videoBox->setContentsMargins(0, 0, 0, 0);
    m_video = new VideoWidget(videoArea);
    videoBox->addWidget(m_video, 1);
    // Built only after m_video exists, because the preview paints into that widget.
    m_preview = std::make_unique<LivePreview>(*m_video, calls);
    m_play = new QPushButton(videoArea);
    m_play->setObjectName(QStringLiteral("playButton"));
    m_play->setIconSize(QSize(20, 20));
    connect(m_play, &QPushButton::clicked, this, &IpcPreviewPanel::OnBtnPlay);
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(m_play);
    playRow->addStretch();
    videoBox->addLayout(playRow);

    m_image = new IpcPreviewImage(CameraPlatform::configuredModelCodes(), this);
    m_display = new IpcPreviewDisplay(this);
    m_enhancement = new IpcPreviewEnhancement(this);
    m_pages = new QStackedWidget(this);
    auto* pageButtons = new QHBoxLayout;
    const char* const buttonNames[] = {"pushButton_image", "pushButton_display", "pushButton_enhancement"};
    int index = 0;
    // The order image, display, enhancement gives the stack indexes 0 to 2 that currentForm and
    // showPage rely on. It also matches buttonNames index by index.
    for (PreviewTuningForm* form :
         std::initializer_list<PreviewTuningForm*>{m_image, m_display, m_enhancement}) {
        auto* scroll = new QScrollArea(m_pages);
        scroll->setWidgetResizable(true);
        scroll->setWidget(form);
        m_pages->addWidget(scroll);
        // Each edit is sent at once to every checked camera. With no camera checked, the edit
        // stays only in the form.
        connect(form, &PreviewTuningForm::changed, this,
                [this](TuningPage page, const PreviewTuningForm::Change& change) {
                    const QVector<IpcCameraTarget> targets = checkedTargets();
                    if (!targets.isEmpty())
                        m_tuning->change(targets, m_host.userName(), m_host.password(), page, change);
                });
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(buttonNames[index]));
        button->setCheckable(true);
        // Auto-exclusive checkable buttons act as one group, so checking one clears the other two.
        button->setAutoExclusive(true);
        button->setChecked(index == 0);
        pageButtons->addWidget(button);
        m_pageButtons.append(button);
        ++index;
    }
    pageButtons->addStretch();
    connect(m_pageButtons.at(0), &QPushButton::clicked, this, &IpcPreviewPanel::on_pushButton_image_clicked);
    connect(m_pageButtons.at(1), &QPushButton::clicked, this,
            &IpcPreviewPanel::on_pushButton_display_clicked);
    connect(m_pageButtons.at(2), &QPushButton::clicked, this,
            &IpcPreviewPanel::on_pushButton_enhancement_clicked);

    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("secondary", true);
    m_default = new QPushButton(this);
    m_default->setObjectName(QStringLiteral("defaultButton"));
    m_default->setProperty("secondary", true);
    connect(m_save, &QPushButton::clicked, this, &IpcPreviewPanel::OnBtnSave);
    connect(m_cancel, &QPushButton::clicked, this, &IpcPreviewPanel::OnBtnCancel);
    connect(m_default, &QPushButton::clicked, this, &IpcPreviewPanel::OnBtnDefault);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_default);
    actions->addWidget(m_cancel);
    actions->addWidget(m_save);

    // Save reaches the queue only through these signals, which OnBtnSave emits according to the
    // visible page.
    connect(this, &IpcPreviewPanel::savePageImage, this, [this] { save(TuningPage::Image); });
    connect(this, &IpcPreviewPanel::savePageDisplay, this, [this] { save(TuningPage::Display); });
    connect(this, &IpcPreviewPanel::savePageEnhancement, this, [this] { save(TuningPage::Enhancement); });
    connect(m_tuning.get(), &PreviewTuningQueue::cameraLine, this,
            [this](const IpcCameraJobResult& result) { m_host.writeLog(result.line, !result.ok); });
    // The success line is logged only when no camera failed. In every case the forms go back to
    // the records last read.
    connect(m_tuning.get(), &PreviewTuningQueue::cancelFinished, this, [this](int failed) {
        if (failed == 0)
            m_host.writeLog(langText(86003, QStringLiteral("Cancel out of the changes successfully.")),
                            false);
        for (PreviewTuningForm* form :
             std::initializer_list<PreviewTuningForm*>{m_image, m_display, m_enhancement})
            form->setRecords(m_loaded);
    });
    connect(m_tuning.get(), &PreviewTuningQueue::loaded, this,
            [this](const IpcCameraJobResult& result, const PreviewRecords& records,
                   const PreviewCameraInfo& info) {
                // A failed read is logged, and the forms and m_loaded stay as they were.
                if (!result.ok) {
                    m_host.writeLog(result.line, true);
                    return;
                }
                m_loaded = records;
                // Each form gets the camera info and then the records. m_loaded keeps the values
                // as read, so that Cancel can restore them.
                for (PreviewTuningForm* form :
                     std::initializer_list<PreviewTuningForm*>{m_image, m_display, m_enhancement}) {
                    form->setCameraInfo(info);
                    form->setRecords(records);
                }
            });

    auto* tuningArea = new QWidget(this);
    auto* tuningBox = new QVBoxLayout(tuningArea);
    tuningBox->setContentsMargins(0, 0, 0, 0);
    tuningBox->addLayout(pageButtons);
    tuningBox->addWidget(m_pages, 1);
    tuningBox->addLayout(actions);

    auto* top = new QSplitter(Qt::Horizontal, this);
    top->setChildrenCollapsible(false);
    top->addWidget(videoArea);
    top->addWidget(tuningArea);
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 2);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(top);
    split->addWidget(m_table);
    // The picture and tuning area start 460 pixels high and the table 220; the user can move the
    // line between them.
    split->setSizes({460, 220});
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(split);
    // The button starts in the Play state. retranslate then sets every text and repeats
    // showPlaying with the actual state.
    showPlaying(false);
    retranslate();
}

IpcPreviewPanel::~IpcPreviewPanel()
{
    // The stream ends before the widget it paints into, which must be back among the page's children.
    m_preview->stop();
    if (m_video->isFullScreenView())
        m_video->switchFullScreen();
}

void IpcPreviewPanel::retranslate()
{
    // Button i takes text part ImageText + i, so the display and enhancement texts must follow
    // ImageText in that order.
    for (int i = 0; i < m_pageButtons.size(); ++i)
        m_pageButtons.at(i)->setText(PreviewTuningForm::textPart(kPanelId, kPanel, ImageText + i));
    m_save->setText(PreviewTuningForm::textPart(kPanelId, kPanel, SaveText));
    m_default->setText(PreviewTuningForm::textPart(kPanelId, kPanel, DefaultText));
    m_cancel->setText(langText(76001, QStringLiteral("Cancel")));
    for (PreviewTuningForm* form :
         std::initializer_list<PreviewTuningForm*>{m_image, m_display, m_enhancement})
        form->retranslate();
    // Reapplies Play or Stop in the new language, matching the current state.
    showPlaying(m_preview->isPlaying());
    m_table->retranslate();
}

void IpcPreviewPanel::showPlaying(bool playing)
{
    m_play->setIcon(
        QIcon(playing ? QStringLiteral(":/IpcAndNvr/stopVideo") : QStringLiteral(":/IpcAndNvr/playVideo")));
    m_play->setText(playing ? langText(70004, QStringLiteral("Stop"))
                            : langText(70003, QStringLiteral("Play")));
}

void IpcPreviewPanel::log(const PreviewLogLine& line)
{
    // A line whose message id is 0 carries nothing to log.
    if (line.messageId != 0)
        m_host.writeLog(line.text, line.failure);
}

void IpcPreviewPanel::OnBtnPlay()
{
    if (m_preview->isPlaying()) {
        // Stop acts on the running stream, whichever rows are checked now.
        log(m_preview->toggle({}, QString(), QString(), false));
        showPlaying(false);
        return;
    }
    // When the table has no devices, the user is warned. When it has devices but none is checked,
    // the click does nothing.
    if (m_table->modelCount() == 0) {
        m_warn(langText(100013, QStringLiteral("Warning")),
               langText(90010, QStringLiteral("Please select one device at least.")));
        return;
    }
    // The first checked row in the order the table shows.
    const QStringList checked = m_table->checkedKeys();
    if (checked.isEmpty())
        return;
    // Only the first checked camera is played. A key that is no longer in the device lists also
    // ends the click without a message.
    const ZvIpcInfoEx* camera = m_service.lists()->find(checked.first());
    if (!camera)
        return;
    // The upgrade page answers through ReturnIsUpgrading. The check below sees that answer only if
    // it is delivered during this emit; otherwise the last stored answer is used.
    emit checkIsUpgrading();
    const PreviewCamera target{camera->mac(), camera->ipv4Address(), camera->httpPort()};
    // A camera counts as upgrading only when an upgrade is running and its MAC is in the list,
    // compared without regard to case. toggle receives that flag.
    const bool upgrading = m_upgrading && m_upgradingMacs.contains(target.mac, Qt::CaseInsensitive);
    log(m_preview->toggle(target, m_host.userName(), m_host.password(), upgrading));
    showPlaying(m_preview->isPlaying());
    // Once the stream is playing, the sub-pages are filled from the same camera.
    if (m_preview->isPlaying())
        loadCamera(target.mac);
}

void IpcPreviewPanel::ReturnIsUpgrading(bool bIsUpgradeing, const QStringList& ipcMacList)
{
    // Stored for the next Play. A running stream is not stopped here; CheckPreview does that.
    m_upgrading = bIsUpgradeing;
    m_upgradingMacs = ipcMacList;
}

void IpcPreviewPanel::CheckPreview(const QString& ipcMac)
{
    // A camera about to be upgraded is not watched meanwhile.
    if (m_preview->isPlaying() && m_preview->playingCamera().mac.compare(ipcMac, Qt::CaseInsensitive) == 0) {
        log(m_preview->toggle({}, QString(), QString(), false));
        showPlaying(false);
    }
}

void IpcPreviewPanel::restore()
{
    // Whatever the preview reports on restore is logged, and the button follows the resulting
    // state.
    log(m_preview->restore());
    showPlaying(m_preview->isPlaying());
}

void IpcPreviewPanel::loadCamera(const QString& mac)
{
    const ZvIpcInfoEx* camera = m_service.lists()->find(mac);
    if (!camera)
        return;
    // The read runs in the queue, and its result returns through the loaded signal connected in
    // the constructor.
    m_tuning->load({camera->mac(), camera->ipv4Address(), camera->httpPort()}, m_host.userName(),
                   m_host.password());
}

QVector<IpcCameraTarget> IpcPreviewPanel::checkedTargets() const
{
    QVector<IpcCameraTarget> targets;
    // Checked keys missing from the device lists are skipped, so the result can be shorter than
    // the checked count, or empty.
    for (const QString& mac : m_table->checkedKeys()) {
        if (const ZvIpcInfoEx* camera = m_service.lists()->find(mac))
            targets.append({camera->mac(), camera->ipv4Address(), camera->httpPort()});
    }
    return targets;
}

PreviewTuningForm* IpcPreviewPanel::currentForm() const
{
    // Stack index 1 is Display and 2 is Enhancement; index 0, or any other index, gives Image.
    switch (m_pages->currentIndex()) {
    case 1:
        return m_display;
    case 2:
        return m_enhancement;
    default:
        return m_image;
    }
}

void IpcPreviewPanel::OnBtnSave()
{
    // Picks the save signal by the page of the visible form. The handlers connected in the
    // constructor then call save.
    switch (currentForm()->page()) {
    case TuningPage::Image:
        emit savePageImage();
        break;
    case TuningPage::Display:
        emit savePageDisplay();
        break;
    case TuningPage::Enhancement:
        emit savePageEnhancement();
        break;
    }
}

void IpcPreviewPanel::save(TuningPage page)
{
    const QVector<IpcCameraTarget> targets = checkedTargets();
    // With no camera to save to, an error line is logged and no request is made.
    if (targets.isEmpty()) {
        m_host.writeLog(langText(90010, QStringLiteral("Please select one device at least.")), true);
        return;
    }
    PreviewTuningForm* form = page == TuningPage::Image     ? static_cast<PreviewTuningForm*>(m_image)
                              : page == TuningPage::Display ? static_cast<PreviewTuningForm*>(m_display)
                                                            : static_cast<PreviewTuningForm*>(m_enhancement);
    // The chosen form's full records are handed to the queue, together with the page and the
    // targets.
    m_tuning->save(targets, m_host.userName(), m_host.password(), page, form->records());
}

void IpcPreviewPanel::OnBtnCancel()
{
    // The queue's cancelFinished signal reports the failure count and puts m_loaded back into the
    // forms.
    m_tuning->cancel(m_host.userName(), m_host.password());
}

void IpcPreviewPanel::OnBtnDefault()
{
    PreviewTuningForm* form = currentForm();
    const TuningPage page = form->page();
    PreviewRecords records = form->records();
    // Defaults are written into the visible form first, so the form shows them even when no camera
    // is checked.
    PreviewDefaults::apply(page, records);
    form->setRecords(records);
    const QVector<IpcCameraTarget> targets = checkedTargets();
    if (targets.isEmpty())
        return;
    // Each camera gets the defaults applied to its own records through the change function,
    // instead of receiving a copy of the form's values.
    m_tuning->change(targets, m_host.userName(), m_host.password(), page,
                     [page](PreviewRecords& camera) { PreviewDefaults::apply(page, camera); });
    m_host.writeLog(
        langText(990991, QStringLiteral("The default values are applied to the checked cameras.")), false);
}

void IpcPreviewPanel::showPage(int index)
{
    // Checking the button as well keeps it in step when the page is shown from code. The index
    // must be 0 to 2.
    m_pages->setCurrentIndex(index);
    m_pageButtons.at(index)->setChecked(true);
}

void IpcPreviewPanel::on_pushButton_image_clicked()
{
    showPage(0);
}

void IpcPreviewPanel::on_pushButton_display_clicked()
{
    showPage(1);
}

void IpcPreviewPanel::on_pushButton_enhancement_clicked()
{
    showPage(2);
}
