#pragma once

#include "base/Clock.h"

#include <QObject>
#include <QTimer>

// Notices a transfer that stopped moving: touch() on every sign of life; stalled() once when no
// touch came for the time-out. It reads an injected clock so that tests move time by hand and call
// check() instead of waiting.
class StallWatch final : public QObject
{
    Q_OBJECT

public:
    StallWatch(int timeoutMs, Clock& clock, QObject* parent = nullptr);

    void start();
    void stop();
    void touch();

public slots:
    void check();

signals:
    void stalled();

private:
    Clock& m_clock;
    QTimer m_tick;
    qint64 m_lastMs = 0;
    int m_timeoutMs;
};
