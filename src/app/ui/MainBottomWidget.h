#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

// The bottom strip: the news pictures with their slider, the website link and the version.
class MainBottomWidget final : public QWidget
{
    Q_OBJECT

public:
    struct NewsItem
    {
        QString picture; // local file
        QUrl link;
    };

    explicit MainBottomWidget(QWidget* parent = nullptr);

    void setNews(const QList<NewsItem>& news);
    void setWebsite(const QUrl& url);
    void setStatusText(const QString& text);
    void retranslate();

public slots:
    void clickNews(int index);
    void onSelchangeSliderPos(int value);
    void openWebsite();

private:
    QPushButton* m_news = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_website = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_version = nullptr;
    QList<NewsItem> m_items;
    QUrl m_websiteUrl;
};
