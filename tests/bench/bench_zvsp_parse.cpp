// Every answer on every adapter goes through these parsers on the capture and receive threads, so a
// busy segment must not make them the bottleneck. Each answer form is compared with the bare
// tokeniser over the same bytes (the floor): an XML reader pass, a JSON parse, a plain split. The
// full parse, with all checks and the record fill, must stay within 3 times its floor.
#include "BenchRatios.h"
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/codec/ZvspFrames.h"
#include "discovery/codec/ZvspSearchAnswer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QList>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// kAdapter is both the sender address in the built frames and the adapter the decoders are told
// they received on; kDevice is the camera side.
const quint8 kAdapter[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
const quint8 kDevice[6] = {0xaa, 0xbb, 0xcc, 0x00, 0x11, 0x22};
// Each full parse may take at most this many times its floor benchmark.
constexpr double kBudget = 3.0;

// Every text and number field the answers carry gets a realistic value, so the decoders fill a
// complete record.
ZvIpcInfo sampleDevice()
{
    ZvIpcInfo device;
    std::memcpy(device.mac, kDevice, 6);
    ZvText::copy(device.ipv4Address, QByteArray("198.18.0.12"));
    ZvText::copy(device.subnetMask, QByteArray("255.254.0.0"));
    ZvText::copy(device.gateway, QByteArray("198.18.0.1"));
    ZvText::copy(device.dns, QByteArray("198.18.0.1"));
    ZvText::copy(device.model, QByteArray("IPC-B2231-P"));
    ZvText::copy(device.software, QByteArray("V5.6.2.1 build 240311"));
    ZvText::copy(device.hardware, QByteArray("HW-B"));
    ZvText::copy(device.deviceName, QByteArray("Warehouse north gate"));
    ZvText::copy(device.oemModel, QByteArray("B2231"));
    ZvText::copy(device.serialNumber, QByteArray("K123456789012"));
    device.httpPort = 80;
    device.httpEnable = 1;
    device.httpsPort = 443;
    device.activeStatus = 1;
    device.runtime = 123456;
    device.pwdStrengthType = 2;
    return device;
}

// Each answer form is kept both framed, for the full decoder, and bare, for its floor benchmark
// over the same payload bytes.
struct Inputs
{
    QByteArray xmlDatagram;
    QByteArray xmlDocument; // the same bytes without the checksum
    QByteArray jsonFrame;
    QByteArray jsonText;
    QByteArray legacyFrame;
    QByteArray legacyText;

    Inputs()
    {
        const ZvIpcInfo device = sampleDevice();
        const QString id = ZvspDocuments::requestId(kAdapter);
        xmlDatagram = ZvspDocuments::replyDatagram(ZvspDocuments::searchReply(id, device));
        // The checksum is taken to be the final two bytes of the datagram.
        xmlDocument = xmlDatagram.left(xmlDatagram.size() - 2);
        jsonText = ZvspSearchAnswer::buildJson(device);
        // The JSON and legacy texts are wrapped as SearchAnswer frames from kAdapter to kDevice,
        // as decodeFrame expects them.
        jsonFrame = ZvspFrames::build(kAdapter, kDevice, ZvspFrames::SearchAnswer, jsonText);
        legacyText = ZvspSearchAnswer::buildLegacy(device, ZvspSearchAnswer::ListContext::Search);
        legacyFrame = ZvspFrames::build(kAdapter, kDevice, ZvspFrames::SearchAnswer, legacyText);
    }
};

const Inputs& inputs()
{
    // The function-local static is built once, on first use; every benchmark calls inputs() before
    // its timing loop, so building is never timed.
    static const Inputs in;
    return in;
}

// This is shared by the JSON and legacy benchmarks. A refused frame marks the run as failed
// instead of timing a parse that bails out early, and DoNotOptimize on a filled field keeps the
// decode from being dropped.
void decodeFrameOrFail(benchmark::State& state, const QByteArray& frame)
{
    for (auto _ : state) {
        // A fresh answer each iteration means its construction is timed along with the decode.
        ZvspAnswer answer;
        if (!ZvspAnswers::decodeFrame(frame.constData(), static_cast<std::size_t>(frame.size()), kAdapter,
                                      answer))
            state.SkipWithError("frame refused");
        benchmark::DoNotOptimize(answer.record.httpPort);
    }
}

void BM_XmlTokeniser(benchmark::State& state)
{
    const QByteArray& document = inputs().xmlDocument;
    for (auto _ : state) {
        // A new reader per pass reads every token to the end, the least any XML parse of this
        // document must do.
        QXmlStreamReader reader(document);
        while (!reader.atEnd())
            reader.readNext();
        benchmark::DoNotOptimize(reader.hasError());
    }
}
BENCHMARK(BM_XmlTokeniser);

void BM_XmlAnswer(benchmark::State& state)
{
    const QByteArray& datagram = inputs().xmlDatagram;
    for (auto _ : state) {
        ZvspAnswer answer;
        if (!ZvspAnswers::decodeDatagram(datagram.constData(), static_cast<std::size_t>(datagram.size()),
                                         kAdapter, answer))
            state.SkipWithError("datagram refused");
        benchmark::DoNotOptimize(answer.record.httpPort);
    }
}
BENCHMARK(BM_XmlAnswer);

void BM_JsonTokeniser(benchmark::State& state)
{
    const QByteArray& text = inputs().jsonText;
    // The parse is kept alive through its isObject result.
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text).isObject());
}
BENCHMARK(BM_JsonTokeniser);

void BM_JsonAnswer(benchmark::State& state)
{
    decodeFrameOrFail(state, inputs().jsonFrame);
}
BENCHMARK(BM_JsonAnswer);

void BM_LegacySplit(benchmark::State& state)
{
    const QByteArray& text = inputs().legacyText;
    // Splitting on ';' is the floor for the legacy list.
    for (auto _ : state)
        benchmark::DoNotOptimize(text.split(';').size());
}
BENCHMARK(BM_LegacySplit);

void BM_LegacyAnswer(benchmark::State& state)
{
    decodeFrameOrFail(state, inputs().legacyFrame);
}
BENCHMARK(BM_LegacyAnswer);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Each row names its label, the full parse, its floor and the budget; the names must match the
    // registered benchmark functions.
    return BenchRatios::runAndPrintRatios(
        &argc, argv,
        {{"XML (UDP answer) / tokeniser", "BM_XmlAnswer", "BM_XmlTokeniser", kBudget},
         {"JSON (raw search answer) / tokeniser", "BM_JsonAnswer", "BM_JsonTokeniser", kBudget},
         {"legacy list (raw search answer) / split", "BM_LegacyAnswer", "BM_LegacySplit", kBudget}});
}
