/*
 * Lays out the bottom strip and keeps the news list, the slider that picks a news item and the
 * news button in step. setNews replaces the list, sets the slider's range and visibility, and
 * shows the first picture. The news button opens the link of the item the slider points at. Both
 * the news links and the website link are opened only when isWebAddress accepts them.
 */
#include "app/ui/MainBottomWidget.h"

#include "base/AppConfig.h"
#include "base/Language.h"
#include "online/OnlineSettings.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

MainBottomWidget::MainBottomWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainBottomWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(30);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_news = new QPushButton(this);
    m_news->setObjectName(QStringLiteral("newsButton"));
    m_news->setFlat(true);
    m_news->setIconSize(QSize(120, 22));
    // Hidden until setNews supplies at least one item; the slider and website button likewise wait
    // for setNews and setWebsite.
    m_news->hide();
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("newsSlider"));
    m_slider->setFixedWidth(80);
    m_slider->hide();
    m_website = new QPushButton(this);
    m_website->setObjectName(QStringLiteral("websiteButton"));
    m_website->setFlat(true);
    m_website->setCursor(Qt::PointingHandCursor);
    m_website->hide();
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("versionLabel"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->addWidget(m_status, 1);
    row->addWidget(m_news);
    row->addWidget(m_slider);
    row->addWidget(m_website);
    row->addSpacing(12);
    row->addWidget(m_version);

    connect(m_slider, &QSlider::valueChanged, this, &MainBottomWidget::onSelchangeSliderPos);
    connect(m_news, &QPushButton::clicked, this, [this] { clickNews(m_slider->value()); });
    connect(m_website, &QPushButton::clicked, this, &MainBottomWidget::openWebsite);
    retranslate();
}

void MainBottomWidget::setNews(const QList<NewsItem>& news)
{
    m_items = news;
    // For three items the range is 0 to 2; for an empty list qMax keeps it at 0 to 0 instead of 0
    // to -1.
    m_slider->setRange(0, qMax(0, news.size() - 1));
    m_news->setVisible(!news.isEmpty());
    // The slider only appears when there is something to choose between, that is two or more
    // items.
    m_slider->setVisible(news.size() > 1);
    // Called directly because the slider may already sit at 0, in which case valueChanged would
    // not fire and the old picture would stay.
    onSelchangeSliderPos(0);
}

void MainBottomWidget::setWebsite(const QUrl& url)
{
    m_websiteUrl = url;
    m_website->setText(url.host());
    // A URL with no host, such as a relative one, leaves the button hidden.
    m_website->setVisible(url.isValid() && !url.host().isEmpty());
}

void MainBottomWidget::setStatusText(const QString& text)
{
    m_status->setText(text);
}

void MainBottomWidget::clickNews(int index)
{
    // Only web pages: a link from the news description must not start a program or open a file.
    if (index >= 0 && index < m_items.size() && isWebAddress(m_items[index].link))
        QDesktopServices::openUrl(m_items[index].link);
}

void MainBottomWidget::onSelchangeSliderPos(int value)
{
    // Values outside the list, as with an empty list, leave the current icon as it is.
    if (value >= 0 && value < m_items.size())
        m_news->setIcon(QIcon(m_items[value].picture));
}

void MainBottomWidget::openWebsite()
{
    if (isWebAddress(m_websiteUrl))
        QDesktopServices::openUrl(m_websiteUrl);
}

void MainBottomWidget::retranslate()
{
    m_version->setText(langText(990166, QStringLiteral("Version %1")).arg(AppConfig::current().version));
}
