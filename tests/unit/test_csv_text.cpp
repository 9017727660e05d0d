/*
 * These tests cover the text formats written for other programs. They check CSV quoting and
 * parsing with the line number where each row starts, the camera list file with its header, file
 * name and guards that keep device names inert in spreadsheets, the tab-separated disk export, and
 * how control characters are escaped for a terminal. CameraListCsv writes through CsvText, and the
 * tests read its files back with CsvText::parse.
 */
#include "base/CsvText.h"
#include "base/TerminalText.h"
#include "calculator/DiskExport.h"
#include "ipc/CameraListCsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CsvText, QuotesOnlyWhatNeedsIt)
{
    // A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
    // doubled.
    EXPECT_EQ(CsvText::field(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(CsvText::field(QStringLiteral("Gate, north")), QStringLiteral("\"Gate, north\""));
    EXPECT_EQ(CsvText::field(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(CsvText::field(QStringLiteral("two\nlines")), QStringLiteral("\"two\nlines\""));
    // Fields join with commas, an empty field stays empty, and every line ends in CRLF.
    EXPECT_EQ(CsvText::line({QStringLiteral("a"), QString(), QStringLiteral("b,c")}),
              QStringLiteral("a,,\"b,c\"\r\n"));
}

TEST(CsvText, ReadsWhatItWritesAndReportsBrokenQuotes)
{
    const QList<QStringList> rows = {{QStringLiteral("Gate, north"), QStringLiteral("say \"hi\"")},
                                     {QStringLiteral("two\r\nlines"), QString()}};
    QString text;
    for (const QStringList& row : rows)
        text += CsvText::line(row);
    text += QStringLiteral("\n\nlast,row"); // blank lines and a missing final line end
    const CsvText::Table table = CsvText::parse(text);
    ASSERT_TRUE(table.error.isEmpty()) << table.error.toStdString();
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows[0], rows[0]);
    EXPECT_EQ(table.rows[1], rows[1]);
    EXPECT_EQ(table.lineNumbers, (QList<int>{1, 2, 6}));

    EXPECT_EQ(CsvText::parse(QStringLiteral("a,b\n\"open,c\n")).errorLine, 2);
    // Text after a closing quote inside the same field is an error.
    EXPECT_FALSE(CsvText::parse(QStringLiteral("\"a\"b,c")).error.isEmpty());
}

TEST(CameraListCsv, DeviceNameWithACommaStaysOneField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    const QStringList row = {QStringLiteral("1"),
                             QStringLiteral("Gate, north"),
                             QStringLiteral("active"),
                             QStringLiteral("AA:BB:CC:00:11:22"),
                             QStringLiteral("198.18.0.20"),
                             QStringLiteral("80"),
                             QStringLiteral("255.255.255.0"),
                             QStringLiteral("198.18.0.1"),
                             QStringLiteral("KX-100"),
                             QStringLiteral("V5.1.0"),
                             QStringLiteral("SN1"),
                             QStringLiteral("H1")};
    // The file gets a header row before the data, which makes two rows on reading back.
    ASSERT_TRUE(CameraListCsv::write(path, {row}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const CsvText::Table table = CsvText::parse(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows[0], (QStringList{"No.", "Device Name", "Status", "MAC", "IP", "Port", "Netmask",
                                          "Gateway", "Model", "Version", "SN", "Hardware Version"}));
    EXPECT_EQ(table.rows[1], row);
    // The name is built from the date and time with every part zero-padded.
    EXPECT_EQ(CameraListCsv::proposedFileName(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 2))),
              QStringLiteral("IPC_List_20240309_070502.csv"));
}

TEST(CameraListCsv, UnwritablePathFails)
{
    EXPECT_FALSE(CameraListCsv::write(QStringLiteral("/nonexistent-dir/list.csv"), {}));
}

// Device names are chosen by whoever controls the device. In a file for spreadsheets a name must stay
// one cell (a lone carriage return ends a row for many readers) and never run as a formula.
TEST(CameraListCsv, HostileDeviceNamesStayInertText)
{
    struct Case
    {
        QString name;
        QByteArray cell; // as it must stand in the file
    };
    // A leading =, +, -, @, tab or CR gets an apostrophe prefix, and a CR anywhere forces quotes.
    // An '=' inside the text and a lone "-" stay as they are.
    const Case cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {QStringLiteral("+1+cmd"), "'+1+cmd"},
        {QStringLiteral("-2+3"), "'-2+3"},
        {QStringLiteral("@SUM(A1)"), "'@SUM(A1)"},
        {QStringLiteral("\tTab"), "'\tTab"},
        {QStringLiteral("\rReturn"), "\"'\rReturn\""},
        {QStringLiteral("Gate\rnorth"), "\"Gate\rnorth\""},
        {QStringLiteral("Cam 1 = lobby"), "Cam 1 = lobby"},
        {QStringLiteral("-"), "-"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        ASSERT_TRUE(CameraListCsv::write(path, {{QStringLiteral("1"), c.name}}));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Splitting on LF alone gives the header, the row and the empty rest after the last CRLF,
        // so each line keeps its trailing '\r' and a quoted CR does not split a row.
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_EQ(lines.size(), 3) << c.name.toStdString();
        EXPECT_EQ(lines[1], "1," + c.cell + "\r") << c.name.toStdString();
    }
}

TEST(DiskExport, CellsNeverRunAsFormulas)
{
    const QString text = DiskExport::buildText(
        {QStringLiteral("Channel"), QStringLiteral("Name")},
        {{QStringLiteral("1"), QStringLiteral("=1+2")}, {QStringLiteral("2"), QStringLiteral("@cmd")}}, {});
    // The export is tab-separated with LF line ends, and cells that start a formula get the same
    // apostrophe prefix. The text is checked only with startsWith because more may follow the
    // rows.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Channel\tName\n1\t'=1+2\n2\t'@cmd\n"))) << text.toStdString();
}

// Control characters in device texts reach a terminal as escapes, never as control sequences.
TEST(TerminalText, ControlCharactersAreShownAsEscapes)
{
    // ESC and BEL become \x escapes in upper-case hex, so the title and clear-screen sequences
    // cannot act.
    EXPECT_EQ(TerminalText::printable(QStringLiteral("cam\x1b]0;owned\x07\x1b[2J")),
              QStringLiteral("cam\\x1B]0;owned\\x07\\x1B[2J"));
    EXPECT_EQ(TerminalText::printable(QStringLiteral("a\rb\nc\td\x7f")),
              QStringLiteral("a\\x0Db\\x0Ac\\x09d\\x7F"));
    EXPECT_EQ(TerminalText::printable(QString(QChar(0x9B)) + QStringLiteral("31m")),
              QStringLiteral("\\u009B31m"));
    // Printable non-ASCII letters pass through unchanged.
    EXPECT_EQ(TerminalText::printable(QStringLiteral("Gr\u00FC\u00DFe, \u6444\u50CF\u673A")),
              QStringLiteral("Gr\u00FC\u00DFe, \u6444\u50CF\u673A"));
}
