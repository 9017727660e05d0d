/*
 * Drives an IpcDeviceTable over hand-built camera records and checks what a user sees through its
 * proxy model: sort orders, running numbers, check states and counts, search filtering, deletion,
 * updates, per-row results and URL opening. The CameraTable fixture keeps every record it inserts
 * in m_items, so the raw pointer the table holds stays valid for the whole test. It reaches the
 * table's view, proxy, source model and checked header through findChild and the view's model
 * chain. The sweep test instead wires a table to an IpcDeviceLists on a manual clock, and the
 * DottedComparison tests call the proxy's static comparison helpers directly.
 */
#include "base/Clock.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvIpcInfoEx.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "widgets/ui/CheckedHeader.h"
#include "widgets/ui/models/SortFilterProxyModel.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Column indexes as the network page lays them out; only the ones the tests use are named here.
enum Column
{
    Check = 0,
    Number = 1,
    Name = 2,
    Status = 3,
    Mac = 4,
    Address = 5,
    Port = 6,
    Uptime = 10,
    Version = 11,
    Webpage = 13,
};

// The few fields a test varies per camera; add() gives every row the same values for all other
// fields.
struct Camera
{
    QString address;
    QString name;
    QString version;
    // Running time in seconds, passed to setRuntime; 90000 is 86400 plus 3600, which the table
    // shows as 1d 01:00:00.
    qint32 uptime;
};

class CameraTable : public ::testing::Test
{
protected:
    // Builds a record, inserts it, and moves the owning pointer into m_items so the table's raw
    // pointer outlives the call. The last MAC byte is the number of rows already added plus one,
    // so the first camera ends in 01 and the second in 02, and keys stay distinct up to 255 rows.
    // Every camera is active, with HTTP on port 80.
    ZvIpcInfoEx* add(const Camera& camera)
    {
        auto item = std::make_unique<ZvIpcInfoEx>();
        const quint8 mac[6] = {0xAA, 0xBB, 0xCC, 0x00, 0x00, quint8(m_items.size() + 1)};
        item->setMac(mac);
        item->setIpv4Address(camera.address);
        item->setDeviceName(camera.name);
        item->setSoftware(camera.version);
        item->setRuntime(camera.uptime);
        item->setActiveStatus(1);
        item->setHttpEnable(true);
        item->setHttpPort(80);
        // The table gets item.get() before the move; moving a unique_ptr keeps the same object, so
        // the table and m_items refer to one record.
        table.insertItem(item.get());
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

    // The table keeps its view and models to itself; the tests look at them as a user would.
    QTableView* view() const { return table.findChild<QTableView*>(QStringLiteral("deviceTableView")); }
    // These casts hold only while the table installs a QSortFilterProxyModel over a
    // QStandardItemModel and uses a CheckedHeader as its horizontal header.
    QSortFilterProxyModel* proxy() const { return static_cast<QSortFilterProxyModel*>(view()->model()); }
    QStandardItemModel* model() const { return static_cast<QStandardItemModel*>(proxy()->sourceModel()); }
    CheckedHeader* header() const { return static_cast<CheckedHeader*>(view()->horizontalHeader()); }

    // The texts of a column in view order.
    QStringList column(int index) const
    {
        // Reads through the proxy, so rows come in sorted, filtered order and a row hidden by a
        // search is absent.
        QStringList texts;
        for (int row = 0; row < proxy()->rowCount(); ++row)
            texts << proxy()->index(row, index).data().toString();
        return texts;
    }

    // Proxy index of a visible row; callers use mapToSource when they need the model's own row.
    QModelIndex viewIndex(int viewRow, int column = Name) const { return proxy()->index(viewRow, column); }

    // Clicks the middle of a header section in viewport coordinates, so the header's own press
    // handling runs as it would for a real click. The view must be shown and wide enough for the
    // section to have a position.
    void clickHeader(int section)
    {
        QHeaderView* header = view()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Each fixture test builds a fresh table with the network page's columns, so sort state and
    // check marks never carry over.
    IpcDeviceTable table{IpcDeviceTable::networkPageColumns(), QStringLiteral("NETWORK")};
    std::vector<std::unique_ptr<ZvIpcInfoEx>> m_items;
};

// A sweep that loses many cameras at once removes their rows together at its end, with the checked
// count and the counts signal right; the rows of the cameras that still answer stay.
TEST(CameraTableSweep, LostCamerasLeaveTogether)
{
    // The manual clock moves only when the test advances it, so the silence before the sweep is
    // exactly what the test adds.
    ManualClock clock;
    IpcDeviceLists lists(clock, 0);
    IpcDeviceTable table(IpcDeviceTable::networkPageColumns(), QStringLiteral("NETWORK"));
    table.attach(&lists, false);
    // Plays one discovery answer for a camera index: its MAC ends in the index and its address's
    // last octet is the index plus 20, so camera 4 answers at .24.
    const auto answer = [&](int index) {
        ZvIpcInfo record;
        const quint8 mac[6] = {0xAA, 0xBB, 0xCC, 0x00, 0x01, quint8(index)};
        std::copy(mac, mac + 6, record.mac);
        ZvText::copy(record.ipv4Address, QStringLiteral("198.18.0.%1").arg(index + 20));
        record.activeStatus = 1;
        lists.addOrUpdate(record, false);
    };
    for (int i = 0; i < 6; ++i)
        answer(i);
    // Before the flush the answers are only pending in the lists; after it the attached table has
    // all six rows.
    lists.flush();
    ASSERT_EQ(table.modelCount(), 6);
    // Checks camera 1, which will fall silent, and camera 4, which keeps answering; only the
    // second mark should survive the sweep.
    table.setRowCheckState(table.rowOfKey(QStringLiteral("AA:BB:CC:00:01:01")), Qt::Checked);
    table.setRowCheckState(table.rowOfKey(QStringLiteral("AA:BB:CC:00:01:04")), Qt::Checked);

    // Cameras 0 and 4 keep answering; the others fall silent.
    clock.advance(63 * 1000);
    answer(0);
    answer(4);
    clock.advance(1000);
    lists.startTimers();
    lists.stopTimers();
    // The spy is created after setup, so it counts only the signals the sweep itself raises.
    QSignalSpy counts(&table, &DeviceTable::countsChanged);
    int rowsDuringSweep = -1;
    // Records the visible row count each time the lists announce a deletion. If rows left one at a
    // time, the last recorded value would be below 6.
    QObject::connect(&lists, &IpcDeviceLists::deleteIpcItem, &table,
                     [&] { rowsDuringSweep = table.visibleCount(); });
    for (int tick = 0; tick < 50; ++tick)
        lists.sweepTick();
    // A value of 6 means every deleteIpcItem fired while all six rows were still shown, so the
    // rows only leave when the sweep ends.
    EXPECT_EQ(rowsDuringSweep, 6);
    EXPECT_EQ(table.visibleCount(), 2);
    EXPECT_GE(table.rowOfKey(QStringLiteral("AA:BB:CC:00:01:00")), 0);
    EXPECT_GE(table.rowOfKey(QStringLiteral("AA:BB:CC:00:01:04")), 0);
    // Camera 1's check leaves with its row, so only the mark on camera 4 remains.
    EXPECT_EQ(table.checkedCount(), 1);
    // One countsChanged covers the whole sweep; its two arguments are 2 visible rows and 1 checked
    // row.
    ASSERT_EQ(counts.count(), 1);
    EXPECT_EQ(counts.at(0).at(0).toInt(), 2);
    EXPECT_EQ(counts.at(0).at(1).toInt(), 1);
}

} // namespace

// Each case gives both operands, whether dottedLessThan should claim the pair, and the expected
// order, which is checked only when the pair is claimed.
TEST(DottedComparison, OrdersByNumericParts)
{
    struct Case
    {
        const char* left;
        const char* right;
        bool handled;
        bool less;
    };
    const Case cases[] = {
        {"10.0.0.9", "10.0.0.10", true, true},
        {"10.0.0.10", "10.0.0.9", true, false},
        {"192.168.5.10", "192.168.50.2", true, true},
        {"2.3.0.3.1", "2.3.0.10.0", true, true},
        {"10.0.0.1", "10.0.1", true, false}, // the 3-part value reads as all zeros and comes first
        {"1.2.3.4", "1.2.3.4", true, false},
        {"1.2.3.1000", "1.2.3.999", true, true}, // a part longer than 3 is kept whole and compares as text
        {"1..2.3", "1.0.2.3", true, false},      // an empty part pads to zeros like "0"
        {"10.0.1", "10.0.0.1", false, false},    // the left value's part count decides
        {"camera", "10.0.0.1", false, false},
    };
    // handled is reset to false before each call, so a call that never writes it reads as
    // declined.
    for (const Case& c : cases) {
        bool handled = false;
        const bool less = SortFilterProxyModel::dottedLessThan(QString::fromLatin1(c.left),
                                                               QString::fromLatin1(c.right), &handled);
        EXPECT_EQ(handled, c.handled) << c.left << " vs " << c.right;
        if (handled)
            EXPECT_EQ(less, c.less) << c.left << " vs " << c.right;
    }
}

// Address cells keep a number to sort by; it must order exactly as the text comparison does, and
// exist only where it can.
TEST(DottedComparison, SortKeysOrderAsTheTextsDo)
{
    // Already in ascending order, and it includes parts up to 999, so the key must order any
    // three-digit part and not just valid IPv4 octets.
    const char* const ordered[] = {"0.0.0.0",      "1.2.3.4",         "9.255.255.255",
                                   "10.0.0.9",     "10.0.0.10",       "192.168.5.10",
                                   "192.168.50.2", "255.255.255.255", "999.999.999.999"};
    // Every ordered pair is tried, including a value against itself, so equal keys must give false
    // exactly as the text comparison does.
    for (const char* left : ordered) {
        for (const char* right : ordered) {
            bool handled = false;
            const bool less = SortFilterProxyModel::dottedLessThan(QString::fromLatin1(left),
                                                                   QString::fromLatin1(right), &handled);
            // An invalid key converts to 0 with toLongLong, so this loop passes only because every
            // listed text gets a valid key.
            EXPECT_EQ(SortFilterProxyModel::dottedSortKey(QString::fromLatin1(left)).toLongLong() <
                          SortFilterProxyModel::dottedSortKey(QString::fromLatin1(right)).toLongLong(),
                      less)
                << left << " vs " << right;
        }
    }
    // Texts that must get no key: a part longer than three digits, an empty part, too few or too
    // many parts, no digits, an empty string, a trailing dot and a signed part.
    for (const char* text :
         {"1.2.3.1000", "1..2.3", "10.0.1", "2.3.0.3.1", "camera", "", "1.2.3.4.", "1.2.3.-4"})
        EXPECT_FALSE(SortFilterProxyModel::dottedSortKey(QString::fromLatin1(text)).isValid()) << text;
}

TEST_F(CameraTable, SortingByAddressIsNumericAndRenumbers)
{
    add({"10.0.0.10", "b", "1.0.0.0", 5});
    add({"10.0.0.9", "a", "1.0.0.0", 7});
    add({"10.0.0.100", "c", "1.0.0.0", 1});
    // The expectation below shows that sortByColumn's default order is ascending.
    table.sortByColumn(Address);
    // Text order would put .10 and .100 before .9; numeric order puts .9 first.
    EXPECT_EQ(column(Address), (QStringList{"10.0.0.9", "10.0.0.10", "10.0.0.100"}));
    // Running numbers are rewritten in view order after the sort; they do not travel with their
    // rows.
    EXPECT_EQ(column(Number), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(header()->isSortIndicatorShown());

    // The running time sorts by seconds, not by its text.
    add({"10.0.0.1", "d", "1.0.0.0", 90000});
    // 90000 seconds must sort last even though its display text starts with a digit, because the
    // column sorts by the stored seconds.
    table.sortByColumn(Uptime);
    EXPECT_EQ(column(Uptime).first(), IpcDeviceTable::uptimeText(1));
    EXPECT_EQ(column(Uptime).last(), QStringLiteral("1d 01:00:00"));

    // The hidden arrival column restores the order of discovery.
    table.sortByColumn(15);
    EXPECT_EQ(column(Name), (QStringList{"b", "a", "c", "d"}));
    EXPECT_FALSE(header()->isSortIndicatorShown());
}

TEST_F(CameraTable, ThreePartVersionSortsBeforeFourPartOnes)
{
    add({"10.0.0.1", "a", "2.1.0.4", 0});
    add({"10.0.0.2", "b", "2.1.0", 0});
    add({"10.0.0.3", "c", "1.9.9.9", 0});
    table.sortByColumn(Version);
    EXPECT_EQ(column(Version).first(), QStringLiteral("2.1.0"));
}

TEST_F(CameraTable, NumberAndWebpageHeadersDoNotSort)
{
    add({"10.0.0.2", "b", "", 0});
    add({"10.0.0.1", "a", "", 0});
    // Resizing and showing the view gives each header section a real position to click.
    view()->resize(1600, 400);
    view()->show();
    clickHeader(Address);
    ASSERT_EQ(proxy()->sortColumn(), Address);
    const QStringList sorted = column(Address);
    // Clicks on these sections must keep the Address sort column and row order but leave no arrow
    // shown.
    for (int section : {int(Number), int(Webpage)}) {
        clickHeader(section);
        EXPECT_EQ(proxy()->sortColumn(), Address) << section;
        EXPECT_EQ(column(Address), sorted) << section;
        EXPECT_FALSE(header()->isSortIndicatorShown()) << section;
    }
}

TEST_F(CameraTable, SelectAllThenOneClickLeavesAllButOne)
{
    for (int i = 0; i < 5; ++i)
        add({QStringLiteral("10.0.0.%1").arg(i + 1), QStringLiteral("cam%1").arg(i), "", 0});
    QSignalSpy counts(&table, &DeviceTable::countsChanged);
    // Emitting the header's toggled signal stands in for the user clicking the select-all box.
    emit header()->toggled(true);
    EXPECT_EQ(table.checkedCount(), 5);
    EXPECT_TRUE(header()->isChecked());
    // Checked rows show the blue web icon.
    auto looksLike = [](const QIcon& icon, const char* resource) {
        return icon.pixmap(16, 16).toImage() == QIcon(QString::fromLatin1(resource)).pixmap(16, 16).toImage();
    };
    EXPECT_TRUE(looksLike(model()->item(0, Webpage)->icon(), ":/IpcAndNvr/web_blue"));

    // A single click on view row 2 unchecks that row, leaving four of five checked, so the header
    // no longer reads as all checked.
    table.tableItemClicked(viewIndex(2));
    EXPECT_EQ(table.checkedCount(), 4);
    EXPECT_EQ(table.rowCheckState(proxy()->mapToSource(viewIndex(2)).row()), Qt::Unchecked);
    EXPECT_FALSE(header()->isChecked());
    // model() items are indexed by source row, so the view row is mapped before the icon is read.
    const int clicked = proxy()->mapToSource(viewIndex(2)).row();
    EXPECT_TRUE(looksLike(model()->item(clicked, Webpage)->icon(), ":/IpcAndNvr/web_gold"));
    ASSERT_FALSE(counts.isEmpty());
    // The second argument of the last countsChanged is the checked count.
    EXPECT_EQ(counts.last().at(1).toInt(), 4);
}

TEST_F(CameraTable, HeaderPressOnTheCheckSectionTogglesAll)
{
    for (int i = 0; i < 3; ++i)
        add({QStringLiteral("10.0.0.%1").arg(i + 1), "", "", 0});
    view()->resize(1600, 400);
    view()->show();
    // The check section is column 0; one press checks every row and a second press clears them
    // all.
    clickHeader(Check);
    EXPECT_EQ(table.checkedCount(), 3);
    clickHeader(Check);
    EXPECT_EQ(table.checkedCount(), 0);
}

TEST_F(CameraTable, ShiftClickChecksTheRangeInViewOrder)
{
    // Last octets run from 6 down to 1 as cameras are added, so after sorting by Address the view
    // order is the reverse of insertion order.
    for (int i = 0; i < 6; ++i)
        add({QStringLiteral("10.0.0.%1").arg(6 - i), QStringLiteral("cam%1").arg(i), "", 0});
    table.sortByColumn(Address);
    table.tableItemClicked(viewIndex(1));
    table.setShiftHeld(true);
    // The plain click anchors view row 1, and with shift held the click on view row 4 checks rows
    // 1 to 4 inclusive, four rows in all.
    table.tableItemClicked(viewIndex(4));
    EXPECT_EQ(table.checkedCount(), 4);
    for (int view = 0; view < 6; ++view) {
        const int row = proxy()->mapToSource(viewIndex(view)).row();
        EXPECT_EQ(table.rowCheckState(row), view >= 1 && view <= 4 ? Qt::Checked : Qt::Unchecked) << view;
    }
    // The click history is kept as source rows, not view rows.
    EXPECT_EQ(table.lastClickedRow(), proxy()->mapToSource(viewIndex(4)).row());
    EXPECT_EQ(table.previousClickedRow(), proxy()->mapToSource(viewIndex(1)).row());
}

TEST_F(CameraTable, DeletingACheckedRowLowersTheCount)
{
    ZvIpcInfoEx* first = add({"10.0.0.1", "a", "", 0});
    add({"10.0.0.2", "b", "", 0});
    ZvIpcInfoEx* third = add({"10.0.0.3", "c", "", 0});
    table.onSelectAllCheckBoxClicked(true);
    // All three rows are checked, then the click on view row 2 unchecks the third camera, leaving
    // 2.
    table.tableItemClicked(viewIndex(2));
    ASSERT_EQ(table.checkedCount(), 2);

    // The first camera was checked, so deleting it lowers the count to 1, and the two remaining
    // rows are renumbered 1 and 2.
    table.deleteItem(first);
    EXPECT_EQ(table.checkedCount(), 1);
    EXPECT_EQ(table.modelCount(), 2);
    EXPECT_EQ(column(Number), (QStringList{"1", "2"}));
    EXPECT_EQ(table.rowOfKey(first->mac()), -1);

    // An unchecked row leaves the count alone; its click history is forgotten with it.
    table.deleteItem(third);
    EXPECT_EQ(table.checkedCount(), 1);
    // The third camera was the last one clicked, so deleting its row resets lastClickedRow to -1.
    EXPECT_EQ(table.lastClickedRow(), -1);
    EXPECT_EQ(table.modelCount(), 1);
}

TEST_F(CameraTable, DeleteRemovesARowThatSlippedPastTheIndex)
{
    ZvIpcInfoEx* camera = add({"10.0.0.1", "a", "", 0});
    // A stray copy of the row that the key index does not know.
    QList<QStandardItem*> copy;
    for (int c = 0; c < model()->columnCount(); ++c)
        copy << model()->item(0, c)->clone();
    model()->appendRow(copy);
    table.deleteItem(camera);
    EXPECT_EQ(model()->rowCount(), 0);
}

TEST_F(CameraTable, UpdatesRewriteTheRowAndInsertsNeverDuplicate)
{
    ZvIpcInfoEx* camera = add({"10.0.0.1", "old", "", 0});
    // The record is changed in place; updateItem rereads it, and the insertItem of the same record
    // that follows must not add a second row.
    camera->setDeviceName(QStringLiteral("new"));
    camera->setActiveStatus(0);
    table.updateItem(camera);
    table.insertItem(camera);
    EXPECT_EQ(table.modelCount(), 1);
    EXPECT_EQ(column(Name), QStringList{"new"});
    // Active status 0 shows as Inactive.
    EXPECT_EQ(column(Status), QStringList{"Inactive"});
}

TEST_F(CameraTable, SearchKeepsMatchingRowsAndNumbersThem)
{
    add({"10.0.0.1", "Lobby", "", 0});
    add({"10.0.0.2", "Garage", "", 0});
    add({"10.0.0.3", "lobby east", "", 0});
    QSignalSpy changed(&table, &DeviceTable::searchThingChange);
    // The search is case-insensitive, so upper-case text finds both lobby rows; the matches are
    // renumbered from 1 and searchThingChange fires once.
    table.searchItem(QStringLiteral("LOBBY"));
    EXPECT_EQ(column(Name), (QStringList{"Lobby", "lobby east"}));
    EXPECT_EQ(column(Number), (QStringList{"1", "2"}));
    EXPECT_EQ(changed.count(), 1);
    // The running number is not searchable: "2" finds only the address 10.0.0.2.
    table.searchItem(QStringLiteral("2"));
    EXPECT_EQ(column(Name), QStringList{"Garage"});
    // An empty search clears the filter and all three rows return.
    table.searchItem(QString());
    EXPECT_EQ(proxy()->rowCount(), 3);
}

TEST_F(CameraTable, DoubleClickOpensTheCameraWebPage)
{
    ZvIpcInfoEx* camera = add({"198.18.0.20", "a", "", 0});
    camera->setHttpPort(8080);
    table.updateItem(camera);
    QUrl opened;
    // The opener is replaced so a double click records the URL instead of launching a browser;
    // returning true reports that it was opened.
    table.setUrlOpener([&opened](const QUrl& url) {
        opened = url;
        return true;
    });
    // With HTTP enabled, the URL uses the http scheme and the HTTP port, 8080 here.
    table.tableItemDblClicked(viewIndex(0));
    EXPECT_EQ(opened, QUrl("http://198.18.0.20:8080"));

    // With HTTP off and HTTPS on, the URL switches to https and the HTTPS port.
    camera->setHttpEnable(false);
    camera->setHttpsEnable(true);
    camera->setHttpsPort(443);
    table.updateItem(camera);
    table.tableItemDblClicked(viewIndex(0));
    EXPECT_EQ(opened, QUrl("https://198.18.0.20:443"));
}

TEST_F(CameraTable, SelectAllChecksWhatTheSearchShowsAndBatchesNameTheHiddenOnes)
{
    add({"10.0.0.1", "Lobby", "", 0});
    add({"10.0.0.2", "Garage", "", 0});
    add({"10.0.0.3", "Lobby east", "", 0});
    // MAC of the Garage record, the key expected in the hidden list.
    const QString garage = m_items[1]->mac();
    table.onSelectAllCheckBoxClicked(true);
    table.searchItem(QStringLiteral("lobby"));
    // Clearing Select All while the search hides Garage unchecks only the shown rows, so Garage
    // stays checked and is reported as hidden.
    table.onSelectAllCheckBoxClicked(false);
    EXPECT_EQ(table.checkedCount(), 1) << "the hidden Garage row stays checked";
    EXPECT_EQ(table.hiddenCheckedKeys(), QStringList{garage});

    table.onSelectAllCheckBoxClicked(true);
    EXPECT_EQ(table.checkedCount(), 3);
    EXPECT_TRUE(header()->isChecked());
    table.searchItem(QString());
    table.tableItemClicked(viewIndex(1)); // Garage off
    table.searchItem(QStringLiteral("lobby"));
    table.onSelectAllCheckBoxClicked(false);
    // Garage is now unchecked and hidden, so a fresh Select All ticks only the two lobby rows.
    table.onSelectAllCheckBoxClicked(true);
    EXPECT_EQ(table.checkedCount(), 2) << "Select All must not tick the hidden row";
    EXPECT_TRUE(table.hiddenCheckedKeys().isEmpty());
    EXPECT_EQ(table.checkedKeys(), (QStringList{m_items[0]->mac(), m_items[2]->mac()}));
}

TEST_F(CameraTable, RowsWithEqualValuesKeepTheirOrderWhenOneChanges)
{
    for (int i = 0; i < 5; ++i)
        add({QStringLiteral("10.0.0.%1").arg(i + 1), QStringLiteral("cam%1").arg(i), "", 0});
    // Every camera is active, so all five tie on Status and arrival order breaks the tie.
    table.sortByColumn(Status);
    const QStringList before = column(Name);
    ASSERT_EQ(before, (QStringList{"cam0", "cam1", "cam2", "cam3", "cam4"}));
    // A camera drops out of the group and comes back: it returns to its place, not to an end.
    for (int round = 0; round < 2; ++round) {
        // Going inactive and active again moves camera 2 out of its tie group and back; a plain
        // reinsert would land it at one end.
        m_items[2]->setActiveStatus(0);
        table.updateItem(m_items[2].get());
        m_items[2]->setActiveStatus(1);
        table.updateItem(m_items[2].get());
        EXPECT_EQ(column(Name), before) << round;
    }
    // The click flips Status to descending, and the tied rows keep arrival order instead of
    // reversing.
    clickHeader(Status); // descending: still in order of arrival within the group
    EXPECT_EQ(column(Name), before);
}

TEST_F(CameraTable, ResultsShowPerRowAndUpdatesAddMissingRows)
{
    ZvIpcInfoEx* first = add({"10.0.0.1", "a", "", 0});
    ZvIpcInfoEx* second = add({"10.0.0.2", "b", "", 0});
    // The result column is looked up by kind; on the network page it sits at index 16.
    const int result = table.columnOfKind(DeviceColumn::Kind::Result);
    ASSERT_EQ(result, 16);
    table.markResult(first->mac(), RowResult::Pending);
    table.markResult(second->mac(), RowResult::Failed, QStringLiteral("connection timed out"));
    // Pending shows as-is, while Failed adds its message after a colon.
    EXPECT_EQ(column(result), (QStringList{"Pending", "Failed: connection timed out"}));
    table.markResult(first->mac(), RowResult::Succeeded);
    EXPECT_EQ(column(result).first(), QStringLiteral("OK"));
    EXPECT_EQ(table.resultOf(second->mac()), RowResult::Failed);

    // A camera the table lost (it left a filtered list) comes back with its next answer.
    table.deleteItem(second);
    table.updateItem(second);
    EXPECT_EQ(column(Name), (QStringList{"a", "b"}));
}

TEST_F(CameraTable, OneFlushInsertsAllItsCamerasAtOnce)
{
    // This test owns its records in a local vector rather than m_items; their MACs end in 0 to 49.
    std::vector<std::unique_ptr<ZvIpcInfoEx>> items;
    QList<ZvIpcInfoEx*> batch;
    for (int i = 0; i < 50; ++i) {
        auto item = std::make_unique<ZvIpcInfoEx>();
        const quint8 mac[6] = {0xAA, 0xBB, 0xCC, 0x00, 0x01, quint8(i)};
        item->setMac(mac);
        // Last octets run from 50 down to 1, so sorted order is the reverse of the batch.
        item->setIpv4Address(QStringLiteral("10.0.1.%1").arg(50 - i));
        batch << item.get();
        items.push_back(std::move(item));
    }
    // The sort is set before the insert, so the batch must land in sorted places.
    table.sortByColumn(Address);
    QSignalSpy counts(&table, &DeviceTable::countsChanged);
    table.insertItems(batch);
    // A single countsChanged for fifty rows shows the batch went in as one step.
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(table.modelCount(), 50);
    EXPECT_EQ(column(Address).first(), QStringLiteral("10.0.1.1"));
    EXPECT_EQ(column(Address).last(), QStringLiteral("10.0.1.50"));
}
