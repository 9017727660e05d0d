#pragma once

#include "online/VersionAnswer.h"

#include <QDialog>

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class VersionChecker;
struct OnlineSettings;

// The update dialog: asks the update server every hour (and when the user asks) and, when a newer
// version is offered, fills its rows. It shows itself only for the user's own question.
class VersionCheck final : public QDialog
{
    Q_OBJECT

public:
    VersionCheck(QNetworkAccessManager* network, const OnlineSettings& settings, QWidget* parent = nullptr);

    void retranslate();
    VersionChecker* checker() const { return m_checker; }

public slots:
    void manualCheckVersion();
    void on_pushButton_close_clicked();
    void onTimerCheck();

signals:
    void sig_newCmsVersion(const CmsInfo& info);
    void sig_hasNewVersion();

private:
    void showOffer(const CmsInfo& info, bool manual);

    VersionChecker* m_checker;
    QUrl m_website;
    QLabel* m_title = nullptr;
    QLabel* m_newVersionCaption = nullptr;
    QLabel* m_timeCaption = nullptr;
    QLabel* m_downloadCaption = nullptr;
    QLabel* m_currentVersion = nullptr;
    QLabel* m_newVersion = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_download = nullptr;
    QPushButton* m_close = nullptr;
    CmsInfo m_offer;
    bool m_hasOffer = false;
};
