/*
 * Wraps a VersionChecker in a dialog: the checker's hourly timer starts with the dialog, each
 * newer offer is stored in m_offer, written into the labels by retranslate and passed on as
 * sig_newCmsVersion and sig_hasNewVersion, and the dialog opens itself only when the check was
 * manual. Closing only hides it, so the last offer stays for the next time it is shown.
 */
#include "online/ui/VersionCheck.h"

#include "base/AppConfig.h"
#include "base/Language.h"
#include "online/OnlineSettings.h"
#include "online/VersionChecker.h"
#include "widgets/ui/TitledDialogLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* valueLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Texts from the server are data, never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The own version sent with every question is read from AppConfig once, when the checker is made.
VersionCheck::VersionCheck(QNetworkAccessManager* network, const OnlineSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_checker(new VersionChecker(network, settings, AppConfig::current().version, this)),
      m_website(settings.website)
{
    setObjectName(QStringLiteral("VersionCheck"));
    setModal(true);
    setFixedWidth(460);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("messageTitle"));
    m_newVersionCaption = new QLabel(this);
    m_timeCaption = new QLabel(this);
    m_downloadCaption = new QLabel(this);
    m_currentVersion = valueLabel(QStringLiteral("label_currentVersion"), this);
    m_newVersion = valueLabel(QStringLiteral("label_newVersion"), this);
    m_time = valueLabel(QStringLiteral("label_time"), this);
    m_time->setWordWrap(true);
    m_download = new QLabel(this);
    m_download->setObjectName(QStringLiteral("label_download"));
    // Only the download label renders markup, built in retranslate from escaped parts, and it
    // opens its link in the system browser.
    m_download->setTextFormat(Qt::RichText);
    m_download->setOpenExternalLinks(true);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("pushButton_close"));
    connect(m_close, &QPushButton::clicked, this, &VersionCheck::on_pushButton_close_clicked);

    auto* rows = new QGridLayout;
    rows->setContentsMargins(16, 12, 16, 4);
    rows->addWidget(m_currentVersion, 0, 0, 1, 2);
    rows->addWidget(m_newVersionCaption, 1, 0);
    rows->addWidget(m_newVersion, 1, 1);
    rows->addWidget(m_timeCaption, 2, 0);
    rows->addWidget(m_time, 2, 1);
    rows->addWidget(m_downloadCaption, 3, 0);
    rows->addWidget(m_download, 3, 1);
    rows->setColumnStretch(1, 1);
    setTitledDialogLayout(this, m_title, rows, m_close);

    // Only offers are followed; the checker's checked signal, sent for failures too, is not
    // connected here.
    connect(m_checker, &VersionChecker::newerVersion, this, &VersionCheck::showOffer);
    m_checker->startTimer();
    retranslate();
}

void VersionCheck::manualCheckVersion()
{
    m_checker->check(true);
}

void VersionCheck::onTimerCheck()
{
    m_checker->check(false);
}

void VersionCheck::on_pushButton_close_clicked()
{
    // Hides rather than rejects, leaving the offer and labels in place.
    hide();
}

void VersionCheck::showOffer(const CmsInfo& info, bool manual)
{
    m_offer = info;
    m_hasOffer = true;
    // Rebuilding through retranslate keeps one place that formats the offer, in the current
    // language.
    retranslate();
    emit sig_newCmsVersion(info);
    emit sig_hasNewVersion();
    if (manual)
        open();
}

void VersionCheck::retranslate()
{
    m_title->setText(langText(32790, QStringLiteral("Kestrix Tools - Update")));
    m_newVersionCaption->setText(langText(32791, QStringLiteral("New Version:")));
    m_timeCaption->setText(langText(32792, QStringLiteral("Update Time:")));
    m_downloadCaption->setText(langText(32793, QStringLiteral("Download:")));
    m_close->setText(langText(102012, QStringLiteral("Close")));
    m_currentVersion->setText(
        langText(990166, QStringLiteral("Version %1")).arg(AppConfig::current().version));
    // Until the first offer the version, time and download labels stay empty.
    if (!m_hasOffer)
        return;
    m_newVersion->setText(QStringLiteral("Kestrix Tools %1").arg(m_offer.softversion));
    m_time->setText(m_offer.description);
    // The address was checked to be http(s); the visible text is the maker's web address.
    const QString visible = m_website.host().isEmpty() ? m_offer.url.host() : m_website.host();
    // The link text is the website's host, and the offer's own host only when website has none.
    // Escaping the encoded address keeps quotes and angle brackets from ending the href attribute,
    // and an empty url leaves the row blank.
    m_download->setText(
        m_offer.url.isEmpty()
            ? QString()
            : QStringLiteral("<a href=\"%1\">%2</a>")
                  .arg(m_offer.url.toString(QUrl::FullyEncoded).toHtmlEscaped(), visible.toHtmlEscaped()));
}
