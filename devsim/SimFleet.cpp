/*
 * Reads, writes and generates the device list that drives the simulated cameras and recorders.
 * parse first rejects ambiguous member names. It then checks each device object through
 * readDevice, whose DeviceReader helpers keep only the first error message, and it refuses
 * repeated MACs. toJson writes a device back with every member spelled out. generate builds a
 * fleet from a seed using a private generator, so the result does not depend on the platform, and
 * asNvr turns a device into the recorder record its answers describe.
 */
#include "SimFleet.h"

#include "base/JsonText.h"
#include "calculator/RecorderCatalogue.h"
#include "discovery/records/ZvMac.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Upper bound on the devices list in a fleet file; generate does not apply it.
constexpr int kMaxDevices = 100000;

// Text of each answer form, used both to read "answerForm" and to write it; a value outside the
// enum writes as "json".
const char* formName(SimDevice::AnswerForm form)
{
    switch (form) {
    case SimDevice::AnswerForm::Json:
        return "json";
    case SimDevice::AnswerForm::Legacy:
        return "legacy";
    case SimDevice::AnswerForm::Legacy13:
        return "legacy13";
    case SimDevice::AnswerForm::Legacy14:
        return "legacy14";
    }
    return "json";
}

// Reads the members of one device object, remembering the first problem.
class DeviceReader
{
public:
    // Holds references, so the object and the error string must outlive the reader. Several
    // readers may share one error string, and whichever fails first sets the message.
    DeviceReader(const QJsonObject& object, QString& error) : m_object(object), m_error(error) {}

    // A missing member leaves value at its default. A member that is not text, or is longer than
    // maxLength in UTF-16 units, fails.
    void text(const char* key, QString& value, int maxLength = 127)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isString() || v.toString().size() > maxLength)
            return fail(key, "a text of at most " + QByteArray::number(maxLength) + " characters");
        value = v.toString();
    }
    void number(const char* key, int& value, int low, int high)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        // The default value only covers non-numbers, which isDouble rejects anyway. The range test
        // runs before the cast, so static_cast<int> sees only values inside low..high, and d !=
        // int(d) then rejects fractions such as 2.5.
        const double d = v.toDouble(-1e300);
        if (!v.isDouble() || d < low || d > high || d != static_cast<int>(d))
            return fail(key,
                        "a whole number from " + QByteArray::number(low) + " to " + QByteArray::number(high));
        value = static_cast<int>(d);
    }
    void real(const char* key, double& value, double low, double high)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        // The range test is negated as a whole so that NaN, which fails both comparisons, is
        // rejected too.
        if (!v.isDouble() || !(v.toDouble() >= low && v.toDouble() <= high))
            return fail(key, "a number from " + QByteArray::number(low) + " to " + QByteArray::number(high));
        value = v.toDouble();
    }
    void flag(const char* key, bool& value)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isBool())
            return fail(key, "true or false");
        value = v.toBool();
    }
    void address(const char* key, QString& value, bool required)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        // An optional address may be missing or "" and then keeps its default. A required one that
        // is missing fails, because it is not a string.
        if (!required && (v.isUndefined() || (v.isString() && v.toString().isEmpty())))
            return;
        QHostAddress parsed;
        // Only IPv4 passes; text that QHostAddress reads as IPv6 fails as well.
        if (!v.isString() || !parsed.setAddress(v.toString()) ||
            parsed.protocol() != QAbstractSocket::IPv4Protocol)
            return fail(key, "an IPv4 address");
        value = v.toString();
    }
    void network(const char* key, QString& value)
    {
        QString text;
        this->text(key, text, 18);
        if (text.isEmpty())
            return;
        // parseSubnet gives a negative prefix length for text it cannot read as address/prefix.
        if (QHostAddress::parseSubnet(text).second < 0)
            return fail(key, "a subnet such as \"198.18.9.0/24\"");
        value = text;
    }
    void fail(const char* key, const QByteArray& expected)
    {
        // Later failures on the same error string do not overwrite the first message.
        if (m_error.isEmpty())
            m_error =
                QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QString::fromLatin1(expected));
    }
    bool ok() const { return m_error.isEmpty(); }

private:
    const QJsonObject& m_object;
    QString& m_error;
};

// Member names that write back as they were read (no escapes), in this object and the ones it holds.
bool hasPlainNames(const QJsonObject& object)
{
    // Recurses only into member objects, so objects inside arrays are not checked. An empty name
    // counts as not plain.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().isEmpty())
            return false;
        for (const QChar c : it.key()) {
            // Only ASCII letters, digits and '_' pass, so "max_fps2" passes while "a-b" or "é"
            // fail.
            if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
                return false;
        }
        if (it.value().isObject() && !hasPlainNames(it.value().toObject()))
            return false;
    }
    return true;
}

// Reads every known member into device on top of its defaults and returns whether error is still
// empty. Every check runs even after a failure, but error keeps the first message. Members not
// named here are ignored.
bool readDevice(const QJsonObject& object, SimDevice& device, QString& error)
{
    DeviceReader reader(object, error);
    QString type = QStringLiteral("IPC");
    // type defaults to "IPC" when missing; any text other than IPC or NVR fails.
    reader.text("type", type);
    if (type == QLatin1String("IPC"))
        device.type = SimDevice::Type::Ipc;
    else if (type == QLatin1String("NVR"))
        device.type = SimDevice::Type::Nvr;
    else
        reader.fail("type", "\"IPC\" or \"NVR\"");

    const QJsonValue mac = object.value(QLatin1String("mac"));
    // Besides ip, mac is the only required member: it must be text that fromColonText accepts.
    if (!mac.isString() || !ZvMac::fromColonText(mac.toString(), device.mac))
        reader.fail("mac", "a MAC address such as \"02:18:00:00:00:01\"");
    reader.address("ip", device.ip, true);
    reader.address("mask", device.mask, false);
    reader.address("gateway", device.gateway, false);
    reader.address("dns", device.dns, false);
    reader.number("httpPort", device.httpPort, 0, 65535);
    reader.flag("httpEnable", device.httpEnable);
    reader.number("httpsPort", device.httpsPort, 0, 65535);
    reader.flag("httpsEnable", device.httpsEnable);
    reader.number("rtspPort", device.rtspPort, 1, 65535);
    reader.text("model", device.model, 31);
    reader.text("firmware", device.firmware, 31);
    reader.text("hardware", device.hardware, 31);
    reader.text("oemModel", device.oemModel, 31);
    reader.text("name", device.name, 127);
    reader.text("serial", device.serial, 63);
    reader.text("interfaceVersion", device.interfaceVersion, 31);
    reader.number("uptime", device.uptime, 0, 2147483647);
    reader.number("updateTime", device.updateTime, 0, 2147483647);
    reader.flag("active", device.active);
    reader.number("pwdStrengthType", device.pwdStrengthType, -1, 2);
    reader.text("user", device.user, 63);
    reader.text("password", device.password, 63);

    const QJsonValue questions = object.value(QLatin1String("questions"));
    if (!questions.isUndefined()) {
        // toArray gives an empty list for a non-array, so only the fail above reports one. Up to
        // three entries fill questions[0..2] in order, each through its own reader sharing error,
        // and a non-object entry reads as empty and keeps its defaults. The loop stops once error
        // is set.
        const QJsonArray list = questions.toArray();
        if (!questions.isArray() || list.size() > 3)
            reader.fail("questions", "a list of at most three questions");
        for (int i = 0; i < list.size() && i < 3 && reader.ok(); ++i) {
            DeviceReader question(list.at(i).toObject(), error);
            question.number("type", device.questions[i].type, 0, 12);
            question.text("question", device.questions[i].question, 120);
            question.text("answer", device.questions[i].answer, 120);
        }
    }

    // The form text starts as the device's current form, so a missing member keeps it; the loop
    // then maps the text back to its enum value.
    QString form = QString::fromLatin1(formName(device.answerForm));
    reader.text("answerForm", form);
    const SimDevice::AnswerForm forms[] = {SimDevice::AnswerForm::Json, SimDevice::AnswerForm::Legacy,
                                           SimDevice::AnswerForm::Legacy13, SimDevice::AnswerForm::Legacy14};
    bool knownForm = false;
    for (SimDevice::AnswerForm candidate : forms) {
        if (form == QLatin1String(formName(candidate))) {
            device.answerForm = candidate;
            knownForm = true;
        }
    }
    if (!knownForm)
        reader.fail("answerForm", "\"json\", \"legacy\", \"legacy13\" or \"legacy14\"");

    const QJsonValue faults = object.value(QLatin1String("faults"));
    // A missing faults member reads as an empty object, so every knob keeps its SimFaults default.
    // A non-object also reads as empty after failing here.
    if (!faults.isUndefined() && !faults.isObject())
        reader.fail("faults", "an object");
    const QJsonObject faultObject = faults.toObject();
    DeviceReader knobs(faultObject, error);
    knobs.flag("silent", device.faults.silent);
    knobs.number("delayMs", device.faults.delayMs, 0, 600000);
    knobs.real("dropRate", device.faults.dropRate, 0.0, 1.0);
    knobs.flag("badChecksum", device.faults.badChecksum);
    knobs.flag("wrongAdapter", device.faults.wrongAdapter);
    knobs.flag("rawSearchOnly", device.faults.rawSearchOnly);
    knobs.number("modifyStatus", device.faults.modifyStatus, 0, 255);
    knobs.flag("refuseUdpChallenge", device.faults.refuseUdpChallenge);
    knobs.network("wifiNetwork", device.faults.wifiNetwork);
    knobs.network("secondPortNetwork", device.faults.secondPortNetwork);
    knobs.number("controlResult", device.faults.controlResult, 0, 255);
    knobs.flag("duplicateReply", device.faults.duplicateReply);
    const QJsonValue http = object.value(QLatin1String("http"));
    // http must be an object whose member names pass hasPlainNames at every level of nested
    // objects. It is otherwise stored whole without further checks, and stays empty when missing.
    if (!http.isUndefined() && (!http.isObject() || !hasPlainNames(http.toObject())))
        reader.fail("http", "an object with member names of letters, digits and '_'");
    device.http = http.toObject();

    const QJsonValue rtsp = object.value(QLatin1String("rtsp"));
    if (!rtsp.isUndefined() && !rtsp.isObject())
        reader.fail("rtsp", "an object");
    const QJsonObject rtspObject = rtsp.toObject();
    DeviceReader stream(rtspObject, error);
    QString codec = QStringLiteral("h264");
    // codec may be at most four characters and must then be h264 or h265; only h265 sets the flag.
    stream.text("codec", codec, 4);
    if (codec != QLatin1String("h264") && codec != QLatin1String("h265"))
        stream.fail("codec", "\"h264\" or \"h265\"");
    device.rtsp.h265 = codec == QLatin1String("h265");
    stream.flag("refuse", device.rtsp.refuse);
    // -1 is allowed at the low end, matching the defaults of stallAfterMs and closeAfterMs in
    // SimRtspKnobs.
    stream.number("stallAfterMs", device.rtsp.stallAfterMs, -1, 86400000);
    stream.number("closeAfterMs", device.rtsp.closeAfterMs, -1, 86400000);
    // Even sizes: the encoders take 4:2:0 pictures.
    for (const auto& [key, value] : {std::pair<const char*, int*>{"mainWidth", &device.rtsp.mainWidth},
                                     {"mainHeight", &device.rtsp.mainHeight},
                                     {"subWidth", &device.rtsp.subWidth},
                                     {"subHeight", &device.rtsp.subHeight}}) {
        // Each size must lie in 16..4096 and be even; a missing size keeps its default, which is
        // even.
        stream.number(key, *value, 16, 4096);
        if (*value % 2 != 0)
            stream.fail(key, "an even number");
    }
    stream.number("frameRate", device.rtsp.frameRate, 1, 60);
    // Only the outer reader's result is returned, but all readers share error, so a failure in
    // questions, faults or rtsp also makes this false.
    return reader.ok();
}

// A small generator of our own, so that a seed gives the same fleet on every machine.
class SeededRandom
{
public:
    // The state starts from the seed scaled and offset. Each next() then applies three
    // shift-and-xor steps and returns the new state.
    explicit SeededRandom(quint32 seed) : m_state(seed * 2654435761u + 1) {}
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // limit must be positive, and the result lies in 0..limit-1. The modulo makes low values
    // slightly more likely when limit does not divide 2^32.
    int below(int limit) { return static_cast<int>(next() % static_cast<quint32>(limit)); }

private:
    quint32 m_state;
};

} // namespace

// MACs are compared in parse by this text of the parsed bytes, so two spellings of one address
// count as a repeat.
QString SimDevice::macText() const
{
    return ZvMac::toColonLower(mac);
}

// fleet changes only when the whole file passes: devices are collected in a local fleet that is
// assigned at the end.
bool SimFleetFile::parse(const QByteArray& json, SimFleet& fleet, QString& error)
{
    // Checked on the raw text, because a QJsonObject keeps one value per name and a repeated name
    // could no longer be seen after parsing.
    if (JsonText::hasAmbiguousNames(json)) {
        error = QStringLiteral("a member name is repeated in one object or written with escapes");
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not valid JSON at offset %1: %2")
                    .arg(parseError.offset)
                    .arg(parseError.errorString());
        return false;
    }
    // document.object() is empty for a non-object document, so devices is then undefined and the
    // check below fails in either case.
    const QJsonValue devices = document.object().value(QLatin1String("devices"));
    if (!document.isObject() || !devices.isArray()) {
        error = QStringLiteral("the fleet file must be an object with a \"devices\" list");
        return false;
    }
    const QJsonArray list = devices.toArray();
    if (list.size() > kMaxDevices) {
        error = QStringLiteral("more than %1 devices").arg(kMaxDevices);
        return false;
    }
    SimFleet parsed;
    parsed.devices.reserve(list.size());
    QSet<QString> macs;
    for (int i = 0; i < list.size(); ++i) {
        SimDevice device;
        QString problem;
        // The MAC repeat is checked only for a device that read without error; otherwise the
        // reader has already set problem. Messages name the zero-based index, for example: device
        // 3: "ip" must be an IPv4 address.
        if (!list.at(i).isObject())
            problem = QStringLiteral("must be an object");
        else if (readDevice(list.at(i).toObject(), device, problem) && macs.contains(device.macText()))
            problem = QStringLiteral("repeats the MAC %1").arg(device.macText());
        if (!problem.isEmpty()) {
            error = QStringLiteral("device %1: %2").arg(i).arg(problem);
            return false;
        }
        macs.insert(device.macText());
        parsed.devices.append(device);
    }
    fleet = parsed;
    return true;
}

QJsonObject SimFleetFile::toJson(const SimDevice& device)
{
    // Questions with type 0 and no answer are left out. parse reads the remaining ones back into
    // the first slots, so a question in slot 2 moves to slot 0 when slots 0 and 1 are empty.
    QJsonArray questions;
    for (const SimQuestion& question : device.questions) {
        if (question.type == 0 && question.answer.isEmpty())
            continue;
        questions.append(QJsonObject{{QStringLiteral("type"), question.type},
                                     {QStringLiteral("question"), question.question},
                                     {QStringLiteral("answer"), question.answer}});
    }
    // Every knob is written, defaults included, and so is every member parse reads. Empty optional
    // addresses come out as "", which parse treats as missing.
    const QJsonObject faults{{QStringLiteral("silent"), device.faults.silent},
                             {QStringLiteral("delayMs"), device.faults.delayMs},
                             {QStringLiteral("dropRate"), device.faults.dropRate},
                             {QStringLiteral("badChecksum"), device.faults.badChecksum},
                             {QStringLiteral("wrongAdapter"), device.faults.wrongAdapter},
                             {QStringLiteral("modifyStatus"), device.faults.modifyStatus},
                             {QStringLiteral("refuseUdpChallenge"), device.faults.refuseUdpChallenge},
                             {QStringLiteral("wifiNetwork"), device.faults.wifiNetwork},
                             {QStringLiteral("secondPortNetwork"), device.faults.secondPortNetwork},
                             {QStringLiteral("controlResult"), device.faults.controlResult},
                             {QStringLiteral("duplicateReply"), device.faults.duplicateReply},
                             {QStringLiteral("rawSearchOnly"), device.faults.rawSearchOnly}};
    return QJsonObject{
        {QStringLiteral("type"),
         device.type == SimDevice::Type::Nvr ? QStringLiteral("NVR") : QStringLiteral("IPC")},
        {QStringLiteral("mac"), device.macText()},
        {QStringLiteral("ip"), device.ip},
        {QStringLiteral("mask"), device.mask},
        {QStringLiteral("gateway"), device.gateway},
        {QStringLiteral("dns"), device.dns},
        {QStringLiteral("httpPort"), device.httpPort},
        {QStringLiteral("httpEnable"), device.httpEnable},
        {QStringLiteral("httpsPort"), device.httpsPort},
        {QStringLiteral("httpsEnable"), device.httpsEnable},
        {QStringLiteral("model"), device.model},
        {QStringLiteral("firmware"), device.firmware},
        {QStringLiteral("hardware"), device.hardware},
        {QStringLiteral("oemModel"), device.oemModel},
        {QStringLiteral("name"), device.name},
        {QStringLiteral("serial"), device.serial},
        {QStringLiteral("interfaceVersion"), device.interfaceVersion},
        {QStringLiteral("uptime"), device.uptime},
        {QStringLiteral("updateTime"), device.updateTime},
        {QStringLiteral("active"), device.active},
        {QStringLiteral("pwdStrengthType"), device.pwdStrengthType},
        {QStringLiteral("user"), device.user},
        {QStringLiteral("password"), device.password},
        {QStringLiteral("questions"), questions},
        {QStringLiteral("answerForm"), QString::fromLatin1(formName(device.answerForm))},
        {QStringLiteral("faults"), faults},
        {QStringLiteral("http"), device.http},
        {QStringLiteral("rtspPort"), device.rtspPort},
        {QStringLiteral("rtsp"),
         QJsonObject{
             {QStringLiteral("codec"), device.rtsp.h265 ? QStringLiteral("h265") : QStringLiteral("h264")},
             {QStringLiteral("refuse"), device.rtsp.refuse},
             {QStringLiteral("stallAfterMs"), device.rtsp.stallAfterMs},
             {QStringLiteral("closeAfterMs"), device.rtsp.closeAfterMs},
             {QStringLiteral("mainWidth"), device.rtsp.mainWidth},
             {QStringLiteral("mainHeight"), device.rtsp.mainHeight},
             {QStringLiteral("subWidth"), device.rtsp.subWidth},
             {QStringLiteral("subHeight"), device.rtsp.subHeight},
             {QStringLiteral("frameRate"), device.rtsp.frameRate}}},
    };
}

QByteArray SimFleetFile::toJson(const SimFleet& fleet)
{
    QJsonArray devices;
    for (const SimDevice& device : fleet.devices)
        devices.append(toJson(device));
    // Indented output, with devices in fleet order.
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Indented);
}

// The random draws for each device follow a fixed order, so changing or reordering any of them
// changes every fleet generated from a seed.
SimFleet SimFleetFile::generate(int cameras, int nvrs, quint32 seed)
{
    static const char* const cameraModels[] = {"KX-IPC-2230", "KX-IPC-4120H", "KX-IPC-8360",
                                               "KX-PTZ-2040-SP"};
    // Recorders are named as the calculators' catalogue names them, so a model the LAN reports can be
    // planned with.
    const QVector<RecorderModel>& nvrModels = recorderCatalogue();
    static const SimDevice::AnswerForm forms[] = {SimDevice::AnswerForm::Json, SimDevice::AnswerForm::Legacy,
                                                  SimDevice::AnswerForm::Legacy14};
    SeededRandom random(seed);
    SimFleet fleet;
    // Negative counts count as zero. Indices 0..cameras-1 become cameras and the rest recorders.
    const int total = qMax(0, cameras) + qMax(0, nvrs);
    const bool small = total <= 460;
    fleet.devices.reserve(total);
    for (int i = 0; i < total; ++i) {
        SimDevice device;
        const bool nvr = i >= cameras;
        device.type = nvr ? SimDevice::Type::Nvr : SimDevice::Type::Ipc;
        // 02:18, then the seed's low byte, then 0x80 for a recorder, then i as high and low byte:
        // with seed 7, camera 300 gets 02:18:07:00:01:2c.
        const quint8 mac[6] = {0x02,
                               0x18,
                               static_cast<quint8>(seed & 0xff),
                               static_cast<quint8>(nvr ? 0x80 : 0),
                               static_cast<quint8>(i >> 8),
                               static_cast<quint8>(i & 0xff)};
        std::copy(mac, mac + 6, device.mac);
        if (small) {
            const int subnet = i % 2;
            device.ip = QStringLiteral("198.18.%1.%2").arg(subnet).arg(20 + i / 2);
            device.gateway = QStringLiteral("198.18.%1.1").arg(subnet);
        } else {
            device.ip = QStringLiteral("198.18.%1.%2").arg(2 + i / 250).arg(1 + i % 250);
            device.mask = QStringLiteral("255.255.0.0");
            device.gateway = QStringLiteral("198.18.0.1");
        }
        device.dns = device.gateway;
        // Devices 4, 9, 14 and so on are not activated and get no password. Devices 10 and 21 are
        // active with i % 11 == 10 and so get Legacy13, while device 54, not activated, falls back
        // to forms[54 % 3], Json.
        device.active = i % 5 != 4;
        device.password = device.active ? QStringLiteral("Admin12345") : QString();
        device.pwdStrengthType = random.below(3);
        device.uptime = static_cast<int>(random.next() % 2000000);
        // The oldest firmware's 13-field list cannot say "not activated", so only activated devices use it.
        device.answerForm = device.active && i % 11 == 10 ? SimDevice::AnswerForm::Legacy13 : forms[i % 3];
        device.hardware = QStringLiteral("HW%1.0").arg(1 + random.below(3));
        device.firmware = QStringLiteral("V5.%1.%2 build 2401%3")
                              .arg(random.below(4))
                              .arg(random.below(10))
                              .arg(10 + random.below(20));
        // Camera 42 gets serial KXC00000042, and a recorder at index 460 gets KXN00000460.
        device.serial = QStringLiteral("KX%1%2").arg(nvr ? 'N' : 'C').arg(i, 8, 10, QLatin1Char('0'));
        if (nvr) {
            // The recorder catalogue must not be empty when recorders are requested, because below
            // needs a positive limit. Cameras keep updateTime 0.
            device.model = nvrModels[random.below(int(nvrModels.size()))].name;
            device.name = QStringLiteral("NVR %1").arg(i - cameras + 1);
            device.updateTime = 1700000000 + random.below(10000000);
        } else {
            device.model = QString::fromLatin1(cameraModels[random.below(4)]);
            device.name = QStringLiteral("Camera %1").arg(i + 1);
        }
        fleet.devices.append(device);
    }
    return fleet;
}

// Copies the fields a recorder record carries, with uptime as decimal text and active as 1 or 0.
// The type, ports other than HTTP, the serial and the faults are not carried over.
ZvNvrCtrl SimDevice::asNvr() const
{
    ZvNvrCtrl nvr;
    nvr.setIpv4Address(ip);
    nvr.setHttpPort(httpPort);
    nvr.setSubnetMask(mask);
    nvr.setGateway(gateway);
    nvr.setDns(dns);
    nvr.setSoftware(firmware);
    nvr.setDeviceName(name);
    nvr.setMac(macText());
    nvr.setModel(model);
    nvr.setRuntime(QString::number(uptime));
    nvr.setOemModel(oemModel);
    nvr.setActiveStatus(active ? 1 : 0);
    nvr.setUpdateTime(updateTime);
    return nvr;
}
