/*
 * Drives AddressConflictProbe against a loopback QTcpServer and a ManualClock. start() begins a
 * connection attempt, and finished reports whether something accepted it within the wait. poll()
 * checks the wait against the clock, so the timeout case runs by advancing time instead of
 * sleeping.
 */
#include "base/Clock.h"
#include "nvr/AddressConflictProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Pumps events until the slot has appended count results, or five real seconds pass. This bounds
// the checks that depend on real sockets answering.
bool waitFor(const QList<bool>& results, int count)
{
    QElapsedTimer waited;
    waited.start();
    while (results.size() < count && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return results.size() >= count;
}

TEST(AddressConflictProbeTest, AnswersOnlyWhenSomethingAcceptsWithinTheWait)
{
    ManualClock clock;
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    AddressConflictProbe probe(clock);
    QList<bool> finished;
    QObject::connect(&probe, &AddressConflictProbe::finished,
                     [&](bool answered) { finished.append(answered); });

    probe.start(QStringLiteral("127.0.0.1"), holder.serverPort());
    ASSERT_TRUE(waitFor(finished, 1));
    EXPECT_TRUE(finished.takeFirst()) << "a listener at the address is a conflict";

    // Keeps the port number before closing, so the next attempt hits a loopback port nothing
    // listens on and is refused.
    const quint16 closed = holder.serverPort();
    holder.close();
    probe.start(QStringLiteral("127.0.0.1"), closed);
    ASSERT_TRUE(waitFor(finished, 1));
    EXPECT_FALSE(finished.takeFirst()) << "a refused connection is no conflict";

    // The wait is measured on the clock: once it has passed, a connection not yet made does not count.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    probe.start(QStringLiteral("127.0.0.1"), holder.serverPort());
    // No events run between start() and these polls, so the connection cannot complete and only
    // the clock decides. One millisecond short of kWaitMs nothing is reported; at kWaitMs
    // finished(false) arrives once.
    clock.advance(AddressConflictProbe::kWaitMs - 1);
    probe.poll();
    EXPECT_TRUE(finished.isEmpty());
    clock.advance(1);
    probe.poll();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.takeFirst());
}

} // namespace
