#pragma once

#include "discovery/records/ZvIpcInfo.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>

// The device text of a raw search answer (a JSON object, or the older ';'-separated field list) and
// the field list that also follows the status byte of a raw modify answer.
namespace ZvspSearchAnswer {

constexpr int kLegacyMaxFields = 32;
constexpr int kLegacyMaxFieldLength = 255;
constexpr int kLegacyFullFieldCount = 19;

enum class Form
{
    Json,
    Legacy,
    // A JSON object longer than the kept bytes: cut short it no longer parses, and read as a field list
    // it would list its own text as a device. Dropped.
    OversizedJson
};
enum class ListContext
{
    Search,
    Modify
};

// A text member of a search answer and the record field it fills. The JSON object and the XML answer
// document use the same names.
struct TextMember
{
    const char* key;
    std::size_t offset;
    std::size_t size;

    void copy(ZvIpcInfo& record, const QString& text) const;
    QString read(const ZvIpcInfo& record) const;
};
// The texts that both answer forms carry.
extern const std::array<TextMember, 9> kSearchTextMembers;

// Reads the text that follows the frame header (at most 1023 bytes are looked at, up to the first
// NUL): as a JSON object when it is one, otherwise as the field list. Fills the device fields of the
// record; MAC and result are the caller's. An object longer than that is refused (record untouched).
Form parse(const char* text, std::size_t size, ZvIpcInfo& record);
// False (record untouched) when the text is not a JSON object.
bool parseJson(const QByteArray& text, ZvIpcInfo& record);
void parseLegacy(const char* text, std::size_t size, ListContext context, ZvIpcInfo& record);

// Device side: the answer texts a camera sends for a record. fieldCount trims the list (older
// firmware sends 13 or 14 fields).
QByteArray buildJson(const ZvIpcInfo& record);
QByteArray buildLegacy(const ZvIpcInfo& record, ListContext context, int fieldCount = kLegacyFullFieldCount);

} // namespace ZvspSearchAnswer
