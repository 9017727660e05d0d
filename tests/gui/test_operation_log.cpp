/*
 * Tests the IPC panel's operation log. Entries emitted through sig_LOG land in a table, numbered
 * from one and stamped from a fixed injected clock. A failed entry turns only its text column red.
 * Clearing and saving go through modal boxes that answerNextBox answers in advance, and lambdas
 * replace the save dialog and the folder opener, so no test waits on a user. A separate test pins
 * the two line formats of OperationLogLine. Another checks that LogThread also writes every entry
 * to a file named after the entry's day.
 */
#include "ModalAnswer.h"
#include "base/Clock.h"
#include "base/LogThread.h"
#include "base/OperationLogLine.h"
#include "discovery/DiscoveryService.h"
#include "ipc/ui/IpcMainPanel.h"
#include "widgets/ui/OperationLogView.h"

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order: the clock before the discovery service that takes it,
// and that service before the panel that points to it.
class OperationLog : public ::testing::Test
{
protected:
    OperationLog()
    {
        // This runs after every member, the panel included, has been built, so the temporary home
        // only affects what is looked up later, such as saving and the day log file.
        qputenv("KESTRIX_HOME", home.path().toUtf8());
        // A fixed clock makes every stamp, the proposed file name and the day file name the same
        // on every run.
        log().setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    }

    OperationLogView& log() { return *panel.operationLog(); }
    // Only cells the view fills are read; an unstamped entry still has a stamp item, and its text
    // is empty.
    QString cell(int row, int column) { return log().table()->item(row, column)->text(); }

    QTemporaryDir home;
    ManualClock clock;
    // Discovery that is never started: the panel runs on no adapter.
    DiscoveryService discovery{clock, 0};
    IpcMainPanel panel{nullptr, &discovery};
};

} // namespace

// The sig_LOG arguments as used here are: text, failure flag, result, and whether the entry gets a
// time stamp.
TEST_F(OperationLog, EntriesAreNumberedStampedAndFailuresRed)
{
    emit panel.sig_LOG(QStringLiteral("Modify 10.0.0.5"), false, QStringLiteral("100%"), true);
    emit panel.sig_LOG(QStringLiteral("Login failed"), true, QStringLiteral("Fail"), false);
    ASSERT_EQ(log().rowCount(), 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("2026-03-04 05:06:07"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("2"));
    EXPECT_EQ(cell(1, 1), QString());
    // On a failed row only the text column is red; the result column next to it keeps the normal
    // colour.
    EXPECT_EQ(log().table()->item(1, 2)->foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(log().table()->item(1, 3)->foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(log().table()->item(0, 2)->foreground().color(), QColor(255, 0, 0));
    // The newest entry becomes the current row, so the view follows the log as it grows.
    EXPECT_EQ(log().table()->currentRow(), 1);

    // Clearing asks first and restarts the running number.
    auto declined = answerNextBox(false);
    // A declined confirmation leaves both rows in place.
    panel.on_clearLogButton_clicked();
    EXPECT_TRUE(declined->seen);
    EXPECT_EQ(log().rowCount(), 2);
    auto confirmed = answerNextBox(true);
    panel.on_clearLogButton_clicked();
    EXPECT_EQ(confirmed->text, QStringLiteral("Would you want to CLEAR log messages?"));
    EXPECT_EQ(confirmed->title, QStringLiteral("Waring"));
    EXPECT_EQ(log().rowCount(), 0);
    emit panel.sig_LOG(QStringLiteral("again"), false, QString(), false);
    // After a confirmed clear the running number starts again at 1.
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
}

// With no rows, both buttons stop at a warning box, and the save dialog is never opened.
TEST_F(OperationLog, AnEmptyLogCannotBeClearedOrSaved)
{
    bool asked = false;
    log().setSaveDialog([&asked](QWidget*, const QString&, const QString&, const QString&) {
        asked = true;
        return QString();
    });
    auto clear = answerNextBox(true);
    panel.on_clearLogButton_clicked();
    EXPECT_EQ(clear->text, QStringLiteral("No Operation Logs can be cleared!"));
    EXPECT_EQ(clear->title, QStringLiteral("Warning"));
    auto save = answerNextBox(true);
    panel.on_saveLogButton_clicked();
    EXPECT_EQ(save->text, QStringLiteral("No Operation Logs can be saved!"));
    EXPECT_FALSE(asked);
}

TEST_F(OperationLog, SavingWritesOneLinePerEntryAndOffersTheFolder)
{
    emit panel.sig_LOG(QStringLiteral("first"), false, QStringLiteral("100%"), true);
    emit panel.sig_LOG(QStringLiteral("second"), true, QStringLiteral("Fail"), false);
    const QString target = home.filePath(QStringLiteral("saved.txt"));
    QString proposed;
    // The dialog stub checks the title and filter it is given, keeps the proposed name and picks
    // the target file.
    log().setSaveDialog([&](QWidget*, const QString& title, const QString& name, const QString& filter) {
        EXPECT_EQ(title, QStringLiteral("Save Operation Logs"));
        EXPECT_EQ(filter, QStringLiteral("(*.txt)"));
        proposed = name;
        return target;
    });
    QString shown;
    log().setFolderOpener([&shown](const QString& path) {
        shown = path;
        return true;
    });
    // Answering yes to the "open path?" question makes the page call the folder opener with the
    // saved file's path.
    auto question = answerNextBox(true);
    panel.on_saveLogButton_clicked();
    // The proposed name is built from the fixed clock as date_time; only its end is compared,
    // because the folder in front of it depends on the environment.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/IPC_OperationLog_20260304_050607.txt")))
        << proposed.toStdString();
    EXPECT_EQ(question->text, QStringLiteral("Export configuration file successfully. Open path?"));
    EXPECT_EQ(shown, target);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line is number, stamp, text and result joined by two spaces and ended by CRLF; the
    // unstamped second entry has an empty stamp, so "2", "  ", "" and "  " give four spaces before
    // its text.
    EXPECT_EQ(file.readAll(), QByteArray("1  2026-03-04 05:06:07  first  100%\r\n2    second  Fail\r\n"));
}

// The returned path lies in folders that do not exist, so the write fails, the page shows an error
// box and never offers the folder.
TEST_F(OperationLog, AFailedSaveSaysSoAndOffersNoFolder)
{
    emit panel.sig_LOG(QStringLiteral("entry"), false, QString(), true);
    log().setSaveDialog([this](QWidget*, const QString&, const QString&, const QString&) {
        return home.filePath(QStringLiteral("no/such/folder/log.txt"));
    });
    bool opened = false;
    // The assignment both records the call and returns true.
    log().setFolderOpener([&opened](const QString&) { return opened = true; });
    auto box = answerNextBox(true);
    panel.on_saveLogButton_clicked();
    EXPECT_TRUE(box->text.startsWith(QStringLiteral("The operation log could not be saved to")))
        << box->text.toStdString();
    EXPECT_FALSE(opened);
}

TEST(OperationLogLines, FileLoggerAndSavedFormats)
{
    // The prefix is glued to the stamp with no separator; with an empty stamp, the next assertion
    // shows that the text follows the prefix directly.
    EXPECT_EQ(OperationLogLine::fileLine("[IPC]", "2026-03-04 05:06:07", "text", "50%"),
              QStringLiteral("[IPC]2026-03-04 05:06:07  text  50%"));
    EXPECT_EQ(OperationLogLine::fileLine("[IPC]", QString(), "text", "50%"),
              QStringLiteral("[IPC]text  50%"));
    // With the last argument false, savedLine drops the number and the stamp and keeps only text
    // and result with CRLF.
    EXPECT_EQ(OperationLogLine::savedLine("3", "stamp", "text", "ok", false), QStringLiteral("text  ok\r\n"));
}

// In every build, not only the logging one; the day file is the day of the entry's own time stamp.
TEST_F(OperationLog, EachEntryIsAlsoWrittenToTheFileOfItsDay)
{
    // The logger is created before any entry is emitted, so both entries reach it, and it is
    // stopped before the file is read.
    LogThread* logger = LogThread::createInstance();
    emit panel.sig_LOG(QStringLiteral("Modify 10.0.0.5"), false, QStringLiteral("100%"), true);
    emit panel.sig_LOG(QStringLiteral("plain"), false, QStringLiteral("ok"), false);
    logger->aboutToStopThread();

    // The day file is named after the date of the entry's fixed stamp; its lines end with LF, not
    // the CRLF of the saved file, and the unstamped entry has its text right after the prefix.
    QFile file(logger->logDirectory() + QStringLiteral("/2026-03-04.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    EXPECT_EQ(file.readAll(),
              QByteArray("[IPC]2026-03-04 05:06:07  Modify 10.0.0.5  100%\n[IPC]plain  ok\n"));
}
