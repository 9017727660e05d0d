// Device names are chosen by whoever controls the device: kestrix-cli search must list a hostile name
// as inert text, in its CSV (one cell, no formula) and in its terminal table (no control sequences).
#include "SimLanChild.h"
#include "base/CsvText.h"

#include <QProcess>

namespace {

constexpr int kChildTimeoutMs = 120000;
const QByteArray kHostileName = QByteArrayLiteral("=cmd|\x1b[2J\x07\rrow");

QByteArray cliSearch(const QStringList& options)
{
    QProcess cli;
    cli.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
              QStringList{QStringLiteral("search"), QStringLiteral("--seconds"), QStringLiteral("2")} +
                  options);
    EXPECT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return cli.readAllStandardOutput();
}

} // namespace

TEST(HostileNamesLan, SearchListsAHostileNameAsInertText)
{
    QJsonObject hostile = SimLanChild::camera(1, true, QStringLiteral("Admin12345"));
    hostile.insert(QStringLiteral("name"), QString::fromLatin1(kHostileName));
    if (!SimLanChild::inside())
        return SimLanChild::runInside(
            SimLanChild::fleet({hostile, SimLanChild::camera(2, true, QStringLiteral("Admin12345"))}),
            kChildTimeoutMs);

    const QByteArray csv = cliSearch({QStringLiteral("--csv")});
    const CsvText::Table table = CsvText::parse(QString::fromUtf8(csv));
    ASSERT_TRUE(table.error.isEmpty()) << table.error.toStdString();
    ASSERT_EQ(table.rows.size(), 3) << csv.toStdString();
    EXPECT_TRUE(csv.contains(",\"'=cmd|\x1b[2J\x07\rrow\"\n")) << csv.toStdString();

    const QByteArray listing = cliSearch({});
    EXPECT_TRUE(listing.contains("=cmd|\\x1B[2J\\x07\\x0Drow")) << listing.toStdString();
    for (const char control : {'\x1b', '\x07', '\r'})
        EXPECT_FALSE(listing.contains(control)) << int(control);
}
