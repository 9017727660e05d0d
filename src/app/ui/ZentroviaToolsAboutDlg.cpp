/*
 * Builds the modal, frameless about dialog with the logo on the left and a text column of name,
 * version and notice. The shared titled layout adds the title label and the close button.
 * retranslate fills in the texts once at construction.
 */
#include "app/ui/ZentroviaToolsAboutDlg.h"

#include "base/AppConfig.h"
#include "base/Language.h"
#include "widgets/ui/TitledDialogLayout.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZentroviaToolsAboutDlg::ZentroviaToolsAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ZentroviaToolsAboutDlg"));
    setModal(true);
    // Only the width is fixed; the height follows the wrapped notice.
    setFixedWidth(420);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("messageTitle"));
    auto* logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/Main/logo")).pixmap(64, 64));
    auto* name = new QLabel(QStringLiteral("Kestrix Tools"), this);
    name->setObjectName(QStringLiteral("aboutName"));
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("aboutNotice"));
    m_notice->setWordWrap(true);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("okButton"));
    // Close accepts the dialog, so exec() returns QDialog::Accepted.
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(m_version);
    text->addWidget(m_notice);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 12, 16, 4);
    body->setSpacing(16);
    // The logo is aligned to the top, and the text column takes the stretch factor of 1.
    body->addWidget(logo, 0, Qt::AlignTop);
    body->addLayout(text, 1);
    setTitledDialogLayout(this, m_title, body, m_close);
    retranslate();
}

void ZentroviaToolsAboutDlg::retranslate()
{
    m_title->setText(langText(990165, QStringLiteral("About")));
    // The version comes from AppConfig::current(), so it must be set before this runs. A
    // translated text has to keep "%1" for the version to appear.
    m_version->setText(langText(990166, QStringLiteral("Version %1")).arg(AppConfig::current().version));
    m_notice->setText(langText(1001, QStringLiteral("Finds, configures and upgrades Kestrix IP cameras and "
                                                    "network video recorders on the local network.")));
    // The close button's text comes from its own id, separate from the about texts.
    m_close->setText(langText(102012, QStringLiteral("Close")));
}
