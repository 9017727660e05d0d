/*
 * Reads and writes the text a device puts after the frame header in a search answer, either a JSON
 * object or the older ';'-separated field list. The same list also follows the status byte of a
 * modify answer. parse decides the form: parseJson fills the record from an object, and
 * parseLegacy fills it from a list by position. buildJson and buildLegacy produce the same two
 * texts from a record for the device side. kSearchTextMembers ties each text key to a byte range
 * of ZvIpcInfo, so JSON reading and writing go through one table.
 */
#include "discovery/codec/ZvspSearchAnswer.h"

#include "discovery/codec/ZvspFrames.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZvspSearchAnswer {

// Each entry records the key and the field's byte offset and array size inside ZvIpcInfo, so copy
// and read can reach the field without naming it.
#define ZV_TEXT_MEMBER(key, field)                                                                           \
    TextMember                                                                                               \
    {                                                                                                        \
        key, offsetof(ZvIpcInfo, field), sizeof(ZvIpcInfo::field)                                            \
    }
// Both parseJson and buildJson walk this table, so a key added here is read and written in JSON
// automatically.
const std::array<TextMember, 9> kSearchTextMembers = {
    ZV_TEXT_MEMBER("IPv4Address", ipv4Address),
    ZV_TEXT_MEMBER("IPv4SubnetMask", subnetMask),
    ZV_TEXT_MEMBER("IPv4Gateway", gateway),
    ZV_TEXT_MEMBER("DNSIp", dns),
    ZV_TEXT_MEMBER("Model", model),
    ZV_TEXT_MEMBER("Software", software),
    ZV_TEXT_MEMBER("Hardware", hardware),
    ZV_TEXT_MEMBER("DeviceName", deviceName),
    ZV_TEXT_MEMBER("OemModel", oemModel),
};
#undef ZV_TEXT_MEMBER

void TextMember::copy(ZvIpcInfo& record, const QString& text) const
{
    // The bounded copy keeps the write within the field's own array size.
    ZvText::copyBounded(reinterpret_cast<char*>(&record) + offset, size, QStringView(text));
}

QString TextMember::read(const ZvIpcInfo& record) const
{
    const char* field = reinterpret_cast<const char*>(&record) + offset;
    // Reads up to the field's first NUL, or the whole array when it holds none.
    return QString::fromUtf8(field, static_cast<int>(ZvText::boundedLength(field, size)));
}

namespace {

struct FieldView
{
    const char* data = nullptr;
    std::size_t size = 0;
};

// A JSON number member as an int; -1 when missing or not a number. Numeric strings count, since some
// firmware quotes its numbers.
int jsonNumber(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isnan(number))
            return -1;
        // Out-of-range numbers saturate instead of overflowing the cast: 3e10 gives the int
        // maximum. Fractions are truncated toward zero, so 80.9 gives 80.
        const double clamped = std::clamp(number, static_cast<double>(std::numeric_limits<int>::min()),
                                          static_cast<double>(std::numeric_limits<int>::max()));
        return static_cast<int>(clamped);
    }
    if (value.isString()) {
        bool ok = false;
        // toInt accepts only whole decimal text, so "8080" gives 8080, while "80.5" or "" gives
        // -1.
        const int number = value.toString().toInt(&ok);
        return ok ? number : -1;
    }
    return -1;
}

template <std::size_t N> void copyField(char (&destination)[N], const FieldView& field)
{
    ZvText::copy(destination, field.data, field.size);
}

int fieldDecimal(const FieldView& field)
{
    return ZvText::decimal(field.data, field.size);
}

// The first character other than JSON white space opens an object. A field list starts with an address.
bool startsAsObject(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            return text[i] == '{';
    }
    return false;
}

} // namespace

Form parse(const char* text, std::size_t size, ZvIpcInfo& record)
{
    // Only the first 1023 bytes are considered, and length stops at the first NUL inside them.
    const std::size_t kept = std::min(size, static_cast<std::size_t>(ZvspFrames::kKeptAnswerTextSize));
    const std::size_t length = ZvText::boundedLength(text, kept);
    // This fires only when there is no NUL in the kept bytes and a non-NUL byte follows, so the
    // object really continues. For example, a 1500-byte object with no NUL is dropped, while a
    // 1023-byte object followed by a NUL is parsed.
    if (length == kept && kept < size && text[kept] != '\0' && startsAsObject(text, length))
        return Form::OversizedJson;
    // Only an object can be a JSON answer; the legacy list never starts with '{'.
    if (std::memchr(text, '{', length) != nullptr &&
        parseJson(QByteArray::fromRawData(text, static_cast<int>(length)), record))
        return Form::Json;
    // Text that contains '{' but is not valid JSON lands here too; parseJson has left the record
    // untouched, so the list reading is the only one applied.
    parseLegacy(text, length, ListContext::Search, record);
    return Form::Legacy;
}

bool parseJson(const QByteArray& text, ZvIpcInfo& record)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Valid JSON that is an array or a scalar is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (const TextMember& member : kSearchTextMembers)
        member.copy(record, object.value(QLatin1String(member.key)).toString());
    // Missing numbers become -1 through jsonNumber.
    record.httpPort = jsonNumber(object, QLatin1String("HttpPort"));
    record.runtime = jsonNumber(object, QLatin1String("Runtime"));
    record.activeStatus = jsonNumber(object, QLatin1String("ActiveStatus"));
    record.pwdStrengthType = jsonNumber(object, QLatin1String("PwdStrengthType"));
    return true;
}

void parseLegacy(const char* text, std::size_t size, ListContext context, ZvIpcInfo& record)
{
    const std::size_t length = ZvText::boundedLength(text, size);
    QVarLengthArray<FieldView, kLegacyMaxFields> fields;
    std::size_t start = 0;
    // Splitting stops after 32 fields, and anything beyond them is ignored.
    while (fields.size() < kLegacyMaxFields) {
        // A trailing ';' leaves start equal to length, so memchr searches zero bytes and the last
        // field is empty.
        const void* found = std::memchr(text + start, ';', length - start);
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : length;
        // Each field is capped at 255 bytes here, before any copy.
        fields.append({text + start, std::min(end - start, static_cast<std::size_t>(kLegacyMaxFieldLength))});
        if (!found)
            break;
        start = end + 1;
    }
    const int count = fields.size();
    const FieldView none;
    // Positions past the end of a short list read as an empty view instead of indexing out of
    // range.
    auto at = [&](int position) -> const FieldView& { return position < count ? fields[position] : none; };

    copyField(record.ipv4Address, at(0));
    record.httpPort = fieldDecimal(at(1));
    copyField(record.subnetMask, at(2));
    copyField(record.gateway, at(3));
    copyField(record.dns, at(4));
    copyField(record.model, at(5));
    copyField(record.software, at(6));
    copyField(record.hardware, at(7));
    copyField(record.deviceName, at(8));
    copyField(record.oemModel, at(9));
    // Positions 11 and 12 are not read; buildLegacy writes them empty.
    record.runtime = fieldDecimal(at(10));
    // Older firmware sends no activation field: such a device is in use, hence activated.
    record.activeStatus = at(13).size == 0 ? 1 : fieldDecimal(at(13));
    if (context == ListContext::Modify) {
        copyField(record.serialNumber, at(14));
        // The two contexts lay out positions 14 and 15 differently: a modify list has the serial
        // number at 14 and the Wi-Fi conflict flag at 15, while a search list has the serial
        // number at 15.
        record.wifiConflict = fieldDecimal(at(15)) != 0 ? 1 : 0;
    } else {
        copyField(record.serialNumber, at(15));
    }
    // An absent or empty field counts as enabled, so a 14-field list from older firmware sets
    // httpEnable to 1.
    record.httpEnable = at(16).size == 0 || fieldDecimal(at(16)) != 0 ? 1 : 0;
    record.httpsPort = fieldDecimal(at(17));
    record.httpsEnable = fieldDecimal(at(18)) != 0 ? 1 : 0;
    // The list has no password strength field; absent reads as -1.
    record.pwdStrengthType = -1;
}

QByteArray buildJson(const ZvIpcInfo& record)
{
    QJsonObject object;
    for (const TextMember& member : kSearchTextMembers)
        object.insert(QLatin1String(member.key), member.read(record));
    object.insert(QLatin1String("HttpPort"), record.httpPort);
    object.insert(QLatin1String("Runtime"), record.runtime);
    object.insert(QLatin1String("ActiveStatus"), record.activeStatus);
    object.insert(QLatin1String("PwdStrengthType"), record.pwdStrengthType);
    // Compact JSON with the same keys that parseJson reads, so a record written here parses back
    // into the same fields.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray buildLegacy(const ZvIpcInfo& record, ListContext context, int fieldCount)
{
    const bool modify = context == ListContext::Modify;
    // The order mirrors parseLegacy position by position, including the empty 11 and 12 and the
    // context-dependent 14 and 15.
    const QList<QByteArray> all = {
        ZvText::bytes(record.ipv4Address),
        QByteArray::number(record.httpPort),
        ZvText::bytes(record.subnetMask),
        ZvText::bytes(record.gateway),
        ZvText::bytes(record.dns),
        ZvText::bytes(record.model),
        ZvText::bytes(record.software),
        ZvText::bytes(record.hardware),
        ZvText::bytes(record.deviceName),
        ZvText::bytes(record.oemModel),
        QByteArray::number(record.runtime),
        QByteArray(),
        QByteArray(),
        QByteArray::number(record.activeStatus),
        modify ? ZvText::bytes(record.serialNumber) : QByteArray(),
        modify ? QByteArray::number(record.wifiConflict) : ZvText::bytes(record.serialNumber),
        QByteArray::number(record.httpEnable),
        QByteArray::number(record.httpsPort),
        QByteArray::number(record.httpsEnable),
    };
    // The count is clamped to 1..19. For example, 13 gives fields 0..12, ending in runtime and two
    // empty fields; 14 also adds activeStatus.
    return all.mid(0, std::clamp(fieldCount, 1, static_cast<int>(all.size()))).join(';');
}

} // namespace ZvspSearchAnswer
