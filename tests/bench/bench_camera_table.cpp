// The camera table with 10,000 cameras: inserting them through one flush of the camera list, sorting
// by IP address and applying a search text, each against a plain QStandardItemModel and
// QSortFilterProxyModel doing the same with the default comparison, measured in the same run. Also the
// resident memory each camera costs with the network page's table filled. And the sweep that removes
// what a flood of fresh MACs left in the table, against the flush that inserted it.
#include "BenchRatios.h"
#include "base/AppConfig.h"
#include "base/Clock.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvIpcInfo.h"
#include "ipc/ui/IpcDeviceTable.h"

#include <QApplication>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kCameras = 10000;
constexpr int kAddressColumn = 5;
const QString kSearch = QStringLiteral("198.18.3");

ZvIpcInfo cameraRecord(int i)
{
    ZvIpcInfo record;
    const quint8 mac[6] = {0x00, 0x1B, 0x3C, quint8(i >> 16), quint8(i >> 8), quint8(i)};
    std::copy(mac, mac + 6, record.mac);
    ZvText::copy(record.deviceName, QStringLiteral("Camera %1").arg(i));
    ZvText::copy(record.ipv4Address, QStringLiteral("198.18.%1.%2").arg((i * 7919) % 250).arg(i % 250 + 1));
    ZvText::copy(record.subnetMask, QStringLiteral("255.255.0.0"));
    ZvText::copy(record.gateway, QStringLiteral("198.18.0.1"));
    ZvText::copy(record.model, QStringLiteral("KX-IPC-%1").arg(200 + i % 40));
    ZvText::copy(record.software, QStringLiteral("V5.%1.%2.%3").arg(i % 4).arg(i % 12).arg(i % 30));
    ZvText::copy(record.hardware, QStringLiteral("H%1.0").arg(i % 3));
    ZvText::copy(record.serialNumber, QStringLiteral("KX%1").arg(i, 10, 10, QLatin1Char('0')));
    record.activeStatus = i % 5 == 0 ? 0 : 1;
    record.httpEnable = 1;
    record.httpPort = 80;
    record.runtime = i * 37;
    return record;
}

// A camera list holding kCameras new cameras that the next flush announces.
std::unique_ptr<IpcDeviceLists> filledLists(ManualClock& clock)
{
    auto lists = std::make_unique<IpcDeviceLists>(clock, 0);
    for (int i = 0; i < kCameras; ++i)
        lists->addOrUpdate(cameraRecord(i), false);
    return lists;
}

// The baseline: the same 16 columns of text in a plain model behind the default proxy.
struct PlainTable
{
    QStandardItemModel model{0, 16};
    QSortFilterProxyModel proxy;
    QTableView view;
    int arrivals = 0;

    PlainTable()
    {
        proxy.setSourceModel(&model);
        proxy.setFilterKeyColumn(-1);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        view.setModel(&proxy);
    }

    void insert(ZvIpcInfoEx* item)
    {
        const QString texts[] = {QString(),
                                 QString(),
                                 item->deviceName(),
                                 item->activeStatus() == 1 ? QStringLiteral("active")
                                                           : QStringLiteral("Inactive"),
                                 item->mac(),
                                 item->ipv4Address(),
                                 QString::number(item->httpPort()),
                                 item->subnetMask(),
                                 item->gateway(),
                                 item->model(),
                                 IpcDeviceTable::uptimeText(item->runtime()),
                                 item->software(),
                                 item->hardware(),
                                 QString(),
                                 item->serialNumber()};
        QList<QStandardItem*> row;
        for (const QString& text : texts)
            row << new QStandardItem(text);
        auto* order = new QStandardItem;
        order->setData(++arrivals, Qt::DisplayRole);
        row << order;
        model.appendRow(row);
    }
};

std::unique_ptr<IpcDeviceTable> cameraTable()
{
    return std::make_unique<IpcDeviceTable>(IpcDeviceTable::networkPageColumns(), QStringLiteral("NETWORK"));
}

void BM_Insert_Plain(benchmark::State& state)
{
    ManualClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto lists = filledLists(clock);
        auto table = std::make_unique<PlainTable>();
        QObject::connect(lists.get(), &IpcDeviceLists::insertIpcItems, lists.get(),
                         [&table](const QList<ZvIpcInfoEx*>& items) {
                             for (ZvIpcInfoEx* item : items)
                                 table->insert(item);
                         });
        state.ResumeTiming();
        lists->flush();
        benchmark::DoNotOptimize(table->proxy.rowCount());
        state.PauseTiming();
        table.reset();
        lists.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Insert_Plain)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Insert_CameraTable(benchmark::State& state)
{
    ManualClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto lists = filledLists(clock);
        auto table = cameraTable();
        table->attach(lists.get(), false);
        state.ResumeTiming();
        lists->flush();
        benchmark::DoNotOptimize(table->visibleCount());
        state.PauseTiming();
        table.reset();
        lists.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Insert_CameraTable)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sorting and searching run on tables filled once.
struct Filled
{
    ManualClock clock;
    std::unique_ptr<IpcDeviceLists> lists = filledLists(clock);
    PlainTable plain;
    std::unique_ptr<IpcDeviceTable> camera = cameraTable();

    Filled()
    {
        for (ZvIpcInfoEx* item : lists->allItems())
            plain.insert(item);
        camera->attach(lists.get(), false);
    }
};

// Lives until main() ends, before the application object goes.
std::unique_ptr<Filled> g_filled;

Filled& filled()
{
    if (!g_filled)
        g_filled = std::make_unique<Filled>();
    return *g_filled;
}

void BM_SortByAddress_Plain(benchmark::State& state)
{
    Filled& f = filled();
    for (auto _ : state) {
        state.PauseTiming();
        f.plain.proxy.sort(15, Qt::AscendingOrder);
        state.ResumeTiming();
        f.plain.proxy.sort(kAddressColumn, Qt::AscendingOrder);
    }
}
BENCHMARK(BM_SortByAddress_Plain)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SortByAddress_CameraTable(benchmark::State& state)
{
    Filled& f = filled();
    for (auto _ : state) {
        state.PauseTiming();
        f.camera->sortByColumn(15);
        state.ResumeTiming();
        f.camera->sortByColumn(kAddressColumn);
    }
}
BENCHMARK(BM_SortByAddress_CameraTable)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Search_Plain(benchmark::State& state)
{
    Filled& f = filled();
    for (auto _ : state) {
        state.PauseTiming();
        f.plain.proxy.setFilterFixedString(QString());
        state.ResumeTiming();
        f.plain.proxy.setFilterFixedString(kSearch);
        benchmark::DoNotOptimize(f.plain.proxy.rowCount());
    }
}
BENCHMARK(BM_Search_Plain)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Search_CameraTable(benchmark::State& state)
{
    Filled& f = filled();
    for (auto _ : state) {
        state.PauseTiming();
        f.camera->searchItem(QString());
        state.ResumeTiming();
        f.camera->searchItem(kSearch);
        benchmark::DoNotOptimize(f.camera->visibleCount());
    }
}
BENCHMARK(BM_Search_CameraTable)->Unit(benchmark::kMillisecond)->Iterations(10);

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Resident memory per camera: the list items alone, then the network page's table on top of them, and
// the plain table for comparison.
void reportMemory()
{
    ManualClock clock;
    const long start = residentBytes();
    auto lists = filledLists(clock);
    const long withItems = residentBytes();
    auto table = cameraTable();
    table->attach(lists.get(), false);
    table->resize(1600, 800);
    const long withTable = residentBytes();
    PlainTable plain;
    for (ZvIpcInfoEx* item : lists->allItems())
        plain.insert(item);
    const long withPlain = residentBytes();
    std::printf("memory per camera: list item %.0f B, camera table row %.0f B (plain table row %.0f B), "
                "total %.0f B\n",
                double(withItems - start) / kCameras, double(withTable - withItems) / kCameras,
                double(withPlain - withTable) / kCameras, double(withTable - start) / kCameras);
}

// After a flood of fresh MACs the list holds what the flood left (65,536 devices) and the table shows
// it; a minute later one sweep takes all of it away again. The sweep must grow with the rows as the
// flush that added them does, or the window freezes when the flood's devices time out: a few times the
// flush, since it also writes two debug lines per lost device.
ZvIpcInfo floodRecord(int i)
{
    ZvIpcInfo record;
    const quint8 mac[6] = {0x06, 0xf1, 0x00, quint8(i >> 16), quint8(i >> 8), quint8(i)};
    std::copy(mac, mac + 6, record.mac);
    ZvText::copy(record.ipv4Address, QStringLiteral("198.19.%1.%2").arg((i >> 8) & 0xff).arg(i & 0xff));
    ZvText::copy(record.subnetMask, QByteArray("255.255.0.0"));
    ZvText::copy(record.model, QByteArray("FLOOD"));
    ZvText::copy(record.deviceName, QByteArray("flood"));
    record.activeStatus = 1;
    record.httpPort = 80;
    return record;
}

struct FloodedTable
{
    ManualClock clock;
    IpcDeviceLists lists{clock, 0};
    IpcDeviceTable table{IpcDeviceTable::networkPageColumns(), QStringLiteral("NETWORK")};

    explicit FloodedTable(int devices)
    {
        lists.setMaxDevices(devices);
        for (int i = 0; i < devices; ++i)
            lists.addOrUpdate(floodRecord(i), false);
        table.attach(&lists, false);
        table.resize(1600, 800);
    }
    // The flood has stopped: every device is silent past the threshold.
    void fallSilent()
    {
        clock.advance((IpcDeviceLists::kLostThreshold + 1) * 1000LL);
        lists.startTimers();
        lists.stopTimers();
    }
    // Up to and including the 5-second sweep.
    void sweep()
    {
        for (int tick = 0; tick < 50; ++tick)
            lists.sweepTick();
        QCoreApplication::processEvents();
    }
};

void BM_FloodInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto flooded = std::make_unique<FloodedTable>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        flooded->lists.flush();
        state.PauseTiming();
        flooded.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloodInsert)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FloodSweep(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto flooded = std::make_unique<FloodedTable>(static_cast<int>(state.range(0)));
        flooded->lists.flush();
        flooded->fallSilent();
        // Two debug lines per lost device: formatted as always, not printed.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        state.ResumeTiming();
        flooded->sweep();
        state.PauseTiming();
        qInstallMessageHandler(previous);
        state.ResumeTiming();
        state.PauseTiming();
        if (flooded->table.visibleCount() != 0)
            state.SkipWithError("the sweep left rows behind");
        flooded.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloodSweep)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerResourceBundle();
    // Memory first, while the heap is fresh: later, freed benchmark tables would be reused unseen.
    reportMemory();
    const int status = BenchRatios::runAndPrintRatios(
        &argc, argv,
        {{"insert through one flush: camera table / plain", "BM_Insert_CameraTable", "BM_Insert_Plain", 2.0},
         {"sort by IP: camera table / plain", "BM_SortByAddress_CameraTable", "BM_SortByAddress_Plain", 2.0},
         {"search text: camera table / plain", "BM_Search_CameraTable", "BM_Search_Plain", 2.0},
         {"sweep of a flood / its insertion", "BM_FloodSweep", "BM_FloodInsert", 8.0}});
    g_filled.reset();
    return status;
}
