// The recorder upgrade pool: at most its bound of recorders at once, the next starting as one ends,
// each recorder finished exactly once with its result, progress reaching the owner's thread.
#include "nvr/upgrade/NvrUpgradeRun.h"

#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

TEST(NvrUpgradePool, FortyRecordersRunFifteenAtATimeAndEachEndsOnce)
{
    QList<UpgradeParam> params;
    for (int i = 0; i < 40; ++i) {
        UpgradeParam param;
        param.address = QStringLiteral("198.18.0.%1").arg(100 + i);
        param.mac = QStringLiteral("AA:BB:CC:03:00:%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        params.append(param);
    }
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int peak = 0;
    bool released = false;
    // The first workers hold until the pool is full, so that the bound is reached and seen.
    const NvrUpgradeRun::Job job = [&](const UpgradeParam& param, const NvrUploadProgress& progress,
                                       const std::atomic_bool*) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            peak = std::max(peak, ++running);
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        progress(50, 100);
        progress(100, 100);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
        }
        NvrUpgradeOutcome outcome;
        outcome.result = param.address.endsWith(QLatin1String("7")) ? 31 : 0; // .107, .117, .127, .137
        return outcome;
    };

    NvrUpgradeRun run;
    QSet<int> finished;
    int repeated = 0;
    int progressed = 0;
    QString summary;
    QEventLoop loop;
    QObject::connect(&run, &NvrUpgradeRun::recorderProgress,
                     [&](int, qint64 sent, qint64 total) { progressed += sent == total ? 1 : 0; });
    QObject::connect(&run, &NvrUpgradeRun::recorderFinished, [&](const NvrUpgradeLine& line) {
        repeated += finished.contains(line.index) ? 1 : 0;
        finished.insert(line.index);
    });
    QObject::connect(&run, &NvrUpgradeRun::finished, [&](const QString&, const QString& text) {
        summary = text;
        loop.quit();
    });
    ASSERT_TRUE(run.start(params, job, 15));
    EXPECT_FALSE(run.start(params, job, 15)) << "one batch at a time";
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return running == 15; });
        released = true;
        changed.notify_all();
    }
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // only against a hang
    loop.exec();
    EXPECT_EQ(peak, 15);
    EXPECT_EQ(finished.size(), 40);
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(progressed, 40);
    EXPECT_EQ(summary, QStringLiteral("Total: 40   Success: 36  Fail: 4"));
    EXPECT_FALSE(run.isRunning());
}

} // namespace
