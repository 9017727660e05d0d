/*
 * Sends the version question through one BoundedGet, from the hourly timer or on demand, and turns
 * each result into signals.
 */
#include "online/VersionChecker.h"

VersionChecker::VersionChecker(QNetworkAccessManager* network, const OnlineSettings& settings,
                               const QString& ownVersion, QObject* parent)
    : QObject(parent), m_settings(settings), m_own(ownVersion), m_ownText(ownVersion),
      m_get(new BoundedGet(network, m_settings, kMaxAnswerBytes, Clock::system(), this))
{
    qRegisterMetaType<CmsInfo>();
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(false); });
    connect(m_get, &BoundedGet::finished, this, [this](const BoundedGet::Result& result) {
        // The flag is reset before emitting, so a check started from a connected slot begins
        // unmarked.
        const bool manual = m_manual;
        m_manual = false;
        const VersionAnswer answer = parseVersionAnswer(result.httpStatus, result.body, m_own);
        if (result.ok() && answer.newer)
            emit newerVersion(answer.info, manual);
        emit checked(result.ok(), manual);
    });
}

void VersionChecker::startTimer()
{
    m_timer.start();
}

void VersionChecker::check(bool manual)
{
    // The OR keeps a pending manual request marked when a timer check arrives before its answer.
    m_manual = m_manual || manual;
    m_get->start(m_settings.updateUrl(m_ownText));
}
