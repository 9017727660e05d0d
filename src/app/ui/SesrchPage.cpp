/*
 * Drives the credentials and search row above the device tables. User names and the save and
 * show-password options are read from and written to setting.cfg through QSettings, and only when
 * IniFile::mayRewrite allows it. Passwords go through a SecretStore and arrive asynchronously; a
 * generation counter drops answers that belong to an earlier page. m_loading is raised while
 * fields are filled from stored values, so the textChanged and toggled handlers write nothing
 * back. Search typing is debounced by disconnecting the handler on the first keystroke and
 * reconnecting it when the single-shot timer fires.
 */
#include "app/ui/SesrchPage.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "base/SecretStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

namespace {

QString settingsPath()
{
    return AppPaths::filePath(QStringLiteral("setting.cfg"));
}

QString section(int page)
{
    // Every value other than CameraPage, OptionsOnly included, maps to the "NVR" section.
    return page == SesrchPage::CameraPage ? QStringLiteral("IPC") : QStringLiteral("NVR");
}

QString passwordKey(int page)
{
    // For example, CameraPage gives "IPC/PASSWORD" and NvrPage gives "NVR/PASSWORD".
    return section(page) + QStringLiteral("/PASSWORD");
}

// The notice about a missing secret store is said once per run, however often the page is rebuilt.
bool g_storeNoticeShown = false;

} // namespace

// A null store falls back to the shared SecretStore::instance(), so m_store is never null after
// this.
SesrchPage::SesrchPage(QWidget* parent, SecretStore* store)
    : QWidget(parent), m_store(store ? store : &SecretStore::instance())
{
    setObjectName(QStringLiteral("SesrchPage"));
    setAttribute(Qt::WA_StyledBackground);

    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QStringLiteral("userLineEdit"));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("passwordLineEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_eye = new QToolButton(this);
    m_eye->setObjectName(QStringLiteral("eyeLabel"));
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setFixedSize(26, 26);
    m_saveBox = new QCheckBox(this);
    m_saveBox->setObjectName(QStringLiteral("checkBox_showPasswd"));
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchLineEdit"));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchEdit->setMinimumWidth(220);
    m_refreshButton = new QPushButton(this);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("storeNotice"));
    // The notice takes the room the row has and wraps; it must never widen the window.
    m_notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_notice->setWordWrap(true);
    m_notice->hide();

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    // With the default 500 ms, a burst of typing inside that window produces a single
    // searchChanged.
    m_debounce->setInterval(500);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(m_userEdit);
    row->addWidget(m_passwordEdit);
    row->addWidget(m_eye);
    row->addWidget(m_saveBox);
    row->addWidget(m_notice, 1);
    row->addStretch();
    row->addWidget(m_searchEdit);
    row->addWidget(m_refreshButton);

    connect(m_userEdit, &QLineEdit::textChanged, this, &SesrchPage::on_userLineEdit_textChanged);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &SesrchPage::on_passwordLineEdit_textChanged);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &SesrchPage::onSearchStringChanged);
    connect(m_debounce, &QTimer::timeout, this, &SesrchPage::timeOut);
    connect(m_refreshButton, &QPushButton::clicked, this, &SesrchPage::on_refreshButton_clicked);
    connect(m_eye, &QToolButton::clicked, this, &SesrchPage::setPasswordEchoMode);
    // readUserAndPassword sets this box while m_loading is true, so filling it from the settings
    // does not trigger a write; a user toggle writes with OptionsOnly.
    connect(m_saveBox, &QCheckBox::toggled, this, [this] {
        if (!m_loading)
            writeUserAndPassword(OptionsOnly);
    });
    connect(m_store, &SecretStore::unavailable, this, &SesrchPage::showStoreNotice);

    // The order matters: retranslate first sets the notice text, then the camera credentials are
    // loaded. The availability check comes last, so a store that is unavailable from the start
    // still shows the notice.
    retranslate();
    readUserAndPassword(CameraPage);
    if (!m_store->isAvailable())
        showStoreNotice(m_store->unavailableReason());
}

SesrchPage::~SesrchPage()
{
    // With saving on, the stored passwords are left as they are.
    if (m_saveBox->isChecked())
        return;
    // Not saving means the passwords end with the page: gone from the store and from the session.
    m_store->erase(passwordKey(CameraPage), true);
    m_store->erase(passwordKey(NvrPage), true);
    // Called after both erase calls, so both have been issued before the wait with 3000 begins.
    m_store->waitUntilIdle(3000);
}

void SesrchPage::setSearchDelay(int ms)
{
    m_debounce->setInterval(ms);
}

void SesrchPage::retranslate()
{
    m_userEdit->setPlaceholderText(langText(990101, QStringLiteral("Username")));
    m_passwordEdit->setPlaceholderText(langText(990102, QStringLiteral("Password")));
    m_searchEdit->setPlaceholderText(langText(990103, QStringLiteral("Search here...")));
    m_saveBox->setText(langText(990104, QStringLiteral("Save password")));
    m_refreshButton->setText(langText(990105, QStringLiteral("Refresh")));
    m_eye->setToolTip(langText(990107, QStringLiteral("Show or hide the password")));
    m_notice->setText(langText(990106, QStringLiteral("Passwords are kept for this session only: no "
                                                      "desktop secret store is available.")));
}

void SesrchPage::showStoreNotice(const QString& reason)
{
    // The flag is global, so a second SesrchPage built in the same run never shows the notice
    // again.
    if (g_storeNoticeShown)
        return;
    g_storeNoticeShown = true;
    // The text stays general; the store's own reason is shown only as the tooltip.
    m_notice->setToolTip(reason);
    m_notice->show();
    // The notice is said once; it leaves the row after a while so it does not stay in the way.
    QTimer::singleShot(30000, m_notice, &QWidget::hide);
}

void SesrchPage::on_refreshButton_clicked()
{
    emit refreshClicked();
}

void SesrchPage::onSearchStringChanged(const QString&)
{
    // The first change opens a window; the text is taken when it closes, so a burst of typing
    // filters the tables once.
    disconnect(m_searchEdit, &QLineEdit::textChanged, this, &SesrchPage::onSearchStringChanged);
    m_debounce->start();
}

void SesrchPage::timeOut()
{
    // The handler is reconnected before the text is read, so the next edit opens a new window.
    connect(m_searchEdit, &QLineEdit::textChanged, this, &SesrchPage::onSearchStringChanged);
    m_search = m_searchEdit->text();
    emit searchChanged(m_search);
}

void SesrchPage::on_passwordLineEdit_textChanged(const QString& passwd)
{
    // Ignored while fields are being filled, so loaded values are neither saved again nor
    // announced through this path.
    if (m_loading)
        return;
    m_password = passwd;
    // Each keystroke saves the password for the current page, with the save box deciding the
    // store's persist flag.
    writeUserAndPassword(m_page);
    if (m_page == CameraPage)
        emit ipcPasswordChanged(passwd);
    else if (m_page == NvrPage)
        emit nvrPasswordChanged(passwd);
}

void SesrchPage::on_userLineEdit_textChanged(const QString& user)
{
    if (m_loading)
        return;
    m_user = user;
    writeUserAndPassword(m_page);
    if (m_page == CameraPage)
        emit ipcUsernameChanged(user);
    else if (m_page == NvrPage)
        emit nvrUsernameChanged(user);
}

void SesrchPage::readUserAndPassword(int page)
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    m_loading = true;
    // SAVEPASSWORD defaults to 1, so the box starts checked when the key is missing. PASSWORDMODE
    // defaults to 0, which masks the password.
    m_saveBox->setChecked(settings.value(QStringLiteral("SEARCH/SAVEPASSWORD"), 1).toInt() == 1);
    const bool shown = settings.value(QStringLiteral("SEARCH/PASSWORDMODE"), 0).toInt() == 1;
    m_passwordEdit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    showEye(shown);
    // OptionsOnly and any other value reload only the two options and leave m_page and the fields
    // unchanged.
    if (page != CameraPage && page != NvrPage) {
        m_loading = false;
        return;
    }
    m_page = page;
    // A missing user name falls back to "admin".
    m_user = settings.value(section(page) + QStringLiteral("/USERNAME"), QStringLiteral("admin")).toString();
    m_userEdit->setText(m_user);
    // The old page's password is cleared right away, so it never shows under the new page while
    // the store is answering.
    m_password.clear();
    m_passwordEdit->clear();
    m_loading = false;

    // For example, reading the camera page gives generation 1, then switching to NVR gives 2. When
    // the camera answer arrives, 1 is not 2, so it is dropped and m_passwordPending stays true for
    // the NVR read.
    const int generation = ++m_loadGeneration;
    m_passwordPending = true;
    m_store->load(passwordKey(page), this, [this, page, generation](const QString& password) {
        // A later switch of page makes this answer stale.
        if (generation != m_loadGeneration)
            return;
        m_passwordPending = false;
        // setText would otherwise fire on_passwordLineEdit_textChanged and write the loaded
        // password straight back.
        m_loading = true;
        m_password = password;
        m_passwordEdit->setText(password);
        m_loading = false;
        // Both the user name and the password are announced together, only after the password has
        // arrived.
        if (m_page == page)
            announceCredentials();
    });
}

void SesrchPage::announceCredentials()
{
    if (m_page == CameraPage) {
        emit ipcUsernameChanged(m_user);
        emit ipcPasswordChanged(m_password);
    } else if (m_page == NvrPage) {
        emit nvrUsernameChanged(m_user);
        emit nvrPasswordChanged(m_password);
    }
}

void SesrchPage::writeUserAndPassword(int page)
{
    // The username and SAVEPASSWORD keys are written only when mayRewrite allows it. The secret
    // store is called either way.
    const bool writable = IniFile::mayRewrite(settingsPath());
    QSettings settings(settingsPath(), QSettings::IniFormat);
    const bool save = m_saveBox->isChecked();
    if (writable)
        settings.setValue(QStringLiteral("SEARCH/SAVEPASSWORD"), save ? 1 : 0);
    if (page == CameraPage || page == NvrPage) {
        if (writable)
            settings.setValue(section(page) + QStringLiteral("/USERNAME"), m_user);
        // The save flag goes with each password, so with the box unchecked the store is told not
        // to keep it.
        m_store->save(passwordKey(page), m_password, save);
        return;
    }
    // A change of the save box: remembered passwords follow it into or out of the secret store.
    for (int each : {int(CameraPage), int(NvrPage)}) {
        if (save) {
            m_store->load(passwordKey(each), this, [this, each](const QString& password) {
                // Empty answers are skipped, so pages without a stored password get no entry.
                if (!password.isEmpty())
                    m_store->save(passwordKey(each), password, true);
            });
        } else {
            m_store->erase(passwordKey(each), false);
        }
    }
}

void SesrchPage::setPasswordEchoMode()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    // The current mode is read from the file, not from the widget, and then flipped between 0 and
    // 1. The echo mode and the eye icon follow the new value.
    const bool shown = settings.value(QStringLiteral("SEARCH/PASSWORDMODE"), 0).toInt() == 1;
    if (IniFile::mayRewrite(settingsPath()))
        settings.setValue(QStringLiteral("SEARCH/PASSWORDMODE"), shown ? 0 : 1);
    m_passwordEdit->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
    showEye(!shown);
}

void SesrchPage::showEye(bool open)
{
    // The base name picks the normal image, and the "_hover" and "_pressed" variants are built
    // from it for the other button states.
    const QString base = open ? QStringLiteral("eye_password") : QStringLiteral("close_eye_password");
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; "
                                        "image: url(:/Main/%1); }"
                                        "QToolButton:hover { image: url(:/Main/%1_hover); }"
                                        "QToolButton:pressed { image: url(:/Main/%1_pressed); }")
                             .arg(base));
    // The "open" property exposes the eye state to style sheet selectors.
    m_eye->setProperty("open", open);
}
