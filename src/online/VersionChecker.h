#pragma once

#include "online/BoundedGet.h"
#include "online/OnlineSettings.h"
#include "online/VersionAnswer.h"

#include <QObject>
#include <QTimer>

class QNetworkAccessManager;

// Asks the update server once an hour, and on demand, whether a newer version of the tool exists.
// Failures and odd answers are silent: they change nothing.
class VersionChecker final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 3600000;
    static constexpr qint64 kMaxAnswerBytes = 64LL * 1024;

    VersionChecker(QNetworkAccessManager* network, const OnlineSettings& settings, const QString& ownVersion,
                   QObject* parent = nullptr);

    // Starts the hourly timer.
    void startTimer();
    // Asks now; manual marks the question as the user's (the answer is then shown).
    void check(bool manual);

signals:
    // A newer version is offered; manual says whether the user asked.
    void newerVersion(const CmsInfo& info, bool manual);
    // Every question ends here (after newerVersion when one was offered).
    void checked(bool ok, bool manual);

private:
    OnlineSettings m_settings;
    ToolsVersion m_own;
    QString m_ownText;
    BoundedGet* m_get;
    QTimer m_timer;
    bool m_manual = false;
};
