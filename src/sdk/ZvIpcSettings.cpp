/*
 * Maps the library's fixed C records onto the camera's JSON settings groups. Each record has a
 * field table giving a JSON key, a byte offset and, for text, a buffer size. toJson and fromJson
 * walk that table over the record's raw bytes, so the table, not the struct, decides which members
 * are sent and read. readRecord and writeRecord move a whole record through one group of the
 * handle's session, while readValue, writeValues and askFlag deal with single keys. Unknown
 * handles and null output pointers return kCameraFailed.
 */
#include "ZvIpcSettings.h"

#include "CameraBackend.h"
#include "ZvIpcSession.h"

#include <QJsonObject>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// One member of a record and its name in the camera's settings group.
struct Field
{
    // The JSON key; the macros below set it to the member's name.
    const char* key;
    // Byte offset of the member inside its record, from offsetof.
    size_t offset;
    size_t textSize; // 0: an int member
};

using Fields = std::initializer_list<Field>;

// Builds one JSON value per listed field by reading the member's bytes at its offset; members
// without a field are not sent.
template <typename Record> QJsonObject toJson(const Record& record, Fields fields)
{
    const char* base = reinterpret_cast<const char*>(&record);
    QJsonObject values;
    for (const Field& field : fields) {
        if (field.textSize == 0) {
            int number = 0;
            // memcpy reads the int from the raw bytes without casting a pointer to the member's
            // type.
            memcpy(&number, base + field.offset, sizeof(number));
            values.insert(QLatin1String(field.key), number);
        } else {
            const char* text = base + field.offset;
            // strnlen stops at textSize, so a member filled to the end without a terminator still
            // yields at most textSize bytes.
            values.insert(QLatin1String(field.key),
                          QString::fromUtf8(text, int(strnlen(text, field.textSize))));
        }
    }
    return values;
}

template <typename Record> void fromJson(const QJsonObject& values, Record& record, Fields fields)
{
    // Zeroing first sets unlisted members to 0 and keeps every text member terminated, since at
    // most textSize - 1 bytes are copied below.
    record = Record{};
    char* base = reinterpret_cast<char*>(&record);
    for (const Field& field : fields) {
        const QJsonValue value = values.value(QLatin1String(field.key));
        if (field.textSize == 0) {
            // A missing key or a non-numeric value reads as 0.
            const int number = value.toInt();
            memcpy(base + field.offset, &number, sizeof(number));
        } else {
            const QByteArray text = value.toString().toUtf8();
            // Cut by bytes: a 16-byte member and a 20-byte UTF-8 text copy 15 bytes, and the last
            // byte stays 0 from the zeroing above.
            const size_t length = qMin(field.textSize - 1, size_t(text.size()));
            memcpy(base + field.offset, text.constData(), length);
        }
    }
}

template <typename Record>
int readRecord(int handle, CameraSettingsGroup group, int channel, Record* record, Fields fields)
{
    const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
    // A null record fails just like an unknown handle, before the camera is asked.
    if (!session || !record)
        return kCameraFailed;
    QJsonObject values;
    const int result = session->settings(group, channel, values);
    // The record is only overwritten on success; on failure it keeps its earlier contents.
    if (result == kCameraOk)
        fromJson(values, *record, fields);
    return result;
}

template <typename Record>
int writeRecord(int handle, CameraSettingsGroup group, int channel, const Record* record, Fields fields)
{
    const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
    if (!session || !record)
        return kCameraFailed;
    // Sends every listed field at once, so members the caller left at 0 are sent as 0.
    return session->setSettings(group, channel, toJson(*record, fields));
}

int readValue(int handle, CameraSettingsGroup group, const char* key, int* value)
{
    const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
    if (!session || !value)
        return kCameraFailed;
    QJsonObject values;
    // Reads the whole group at channel 0. *value is written afterwards even when the read failed,
    // and is 0 when the key is missing.
    const int result = session->settings(group, 0, values);
    *value = values.value(QLatin1String(key)).toInt();
    return result;
}

int writeValues(int handle, CameraSettingsGroup group, const QJsonObject& values)
{
    const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
    // Sends only the keys given, as one write to the group at channel 0.
    return session ? session->setSettings(group, 0, values) : kCameraFailed;
}

// A yes/no question as the library answers it: non-zero for yes, 0 for no or failure.
int askFlag(int handle, CameraSettingsGroup group, const char* key)
{
    int value = 0;
    // Example: a stored 2 gives 1, while a failed read gives 0 just like a stored 0.
    return readValue(handle, group, key, &value) == kCameraOk && value != 0 ? 1 : 0;
}

// #member turns the member name into the key, so renaming a record member changes the key sent to
// the camera.
#define KX_INT(Record, member)                                                                               \
    Field                                                                                                    \
    {                                                                                                        \
#member, offsetof(Record, member), 0                                                                 \
    }
// The text size is the member's array size, which bounds both the read in toJson and the copy in
// fromJson.
#define KX_TEXT(Record, member)                                                                              \
    Field                                                                                                    \
    {                                                                                                        \
#member, offsetof(Record, member), sizeof(Record::member)                                            \
    }

const Fields kAudio = {KX_INT(Zv_Ipc_AudioConfig, enabled),     KX_INT(Zv_Ipc_AudioConfig, encoding),
                       KX_INT(Zv_Ipc_AudioConfig, sampleRate),  KX_INT(Zv_Ipc_AudioConfig, inputType),
                       KX_INT(Zv_Ipc_AudioConfig, inputVolume), KX_INT(Zv_Ipc_AudioConfig, outputVolume)};
const Fields kAudioOptions = {KX_INT(Zv_Ipc_audio_options, encodings),
                              KX_INT(Zv_Ipc_audio_options, sampleRates),
                              KX_INT(Zv_Ipc_audio_options, maxVolume)};
// ntpServer is the only text member in the date table; the rest are ints.
const Fields kDate = {KX_INT(Zv_Ipc_SystemDate, year),      KX_INT(Zv_Ipc_SystemDate, month),
                      KX_INT(Zv_Ipc_SystemDate, day),       KX_INT(Zv_Ipc_SystemDate, hour),
                      KX_INT(Zv_Ipc_SystemDate, minute),    KX_INT(Zv_Ipc_SystemDate, second),
                      KX_INT(Zv_Ipc_SystemDate, timeZone),  KX_INT(Zv_Ipc_SystemDate, ntpEnabled),
                      KX_TEXT(Zv_Ipc_SystemDate, ntpServer)};
// host, user and password go through the text path; enabled and provider are ints.
const Fields kDdns = {KX_INT(Zv_Ipc_DDNS, enabled), KX_INT(Zv_Ipc_DDNS, provider), KX_TEXT(Zv_Ipc_DDNS, host),
                      KX_TEXT(Zv_Ipc_DDNS, user), KX_TEXT(Zv_Ipc_DDNS, password)};
// Every member in this table and the two after it is an int, so only the int path of toJson and
// fromJson runs.
const Fields kImagingConfig = {KX_INT(Zv_Ipc_ImagingConfig, powerFrequency),
                               KX_INT(Zv_Ipc_ImagingConfig, mirror),
                               KX_INT(Zv_Ipc_ImagingConfig, flip),
                               KX_INT(Zv_Ipc_ImagingConfig, wdr),
                               KX_INT(Zv_Ipc_ImagingConfig, dayNight),
                               KX_INT(Zv_Ipc_ImagingConfig, irCut),
                               KX_INT(Zv_Ipc_ImagingConfig, rotation),
                               KX_INT(Zv_Ipc_ImagingConfig, iricrDayHour),
                               KX_INT(Zv_Ipc_ImagingConfig, iricrDayMinute),
                               KX_INT(Zv_Ipc_ImagingConfig, iricrNightHour),
                               KX_INT(Zv_Ipc_ImagingConfig, iricrNightMinute),
                               KX_INT(Zv_Ipc_ImagingConfig, d2nSensitivity),
                               KX_INT(Zv_Ipc_ImagingConfig, n2dSensitivity)};
const Fields kImagingSettings = {
    KX_INT(Zv_Ipc_ImagingSettings, brightness), KX_INT(Zv_Ipc_ImagingSettings, contrast),
    KX_INT(Zv_Ipc_ImagingSettings, saturation), KX_INT(Zv_Ipc_ImagingSettings, sharpness),
    KX_INT(Zv_Ipc_ImagingSettings, hue),        KX_INT(Zv_Ipc_ImagingSettings, noiseReduction),
    KX_INT(Zv_Ipc_ImagingSettings, dnrLevel)};
const Fields kEnhancement = {KX_INT(Zv_Ipc_EnhancementConfig, whiteBalanceMode),
                             KX_INT(Zv_Ipc_EnhancementConfig, redGain),
                             KX_INT(Zv_Ipc_EnhancementConfig, blueGain),
                             KX_INT(Zv_Ipc_EnhancementConfig, noiseReduction),
                             KX_INT(Zv_Ipc_EnhancementConfig, defog),
                             KX_INT(Zv_Ipc_EnhancementConfig, backlight),
                             KX_INT(Zv_Ipc_EnhancementConfig, blcRegion),
                             KX_INT(Zv_Ipc_EnhancementConfig, wdrLevel),
                             KX_INT(Zv_Ipc_EnhancementConfig, wdrStartHour),
                             KX_INT(Zv_Ipc_EnhancementConfig, wdrStartMinute),
                             KX_INT(Zv_Ipc_EnhancementConfig, wdrEndHour),
                             KX_INT(Zv_Ipc_EnhancementConfig, wdrEndMinute),
                             KX_INT(Zv_Ipc_EnhancementConfig, hlcLevel),
                             KX_INT(Zv_Ipc_EnhancementConfig, smartIr),
                             KX_INT(Zv_Ipc_EnhancementConfig, defogIntensity),
                             KX_INT(Zv_Ipc_EnhancementConfig, stabilisation),
                             KX_INT(Zv_Ipc_EnhancementConfig, reduceStuttering),
                             KX_INT(Zv_Ipc_EnhancementConfig, antiFlickerLevel),
                             KX_INT(Zv_Ipc_EnhancementConfig, deblur),
                             KX_INT(Zv_Ipc_EnhancementConfig, deblurLevel),
                             KX_INT(Zv_Ipc_EnhancementConfig, digitalMode)};
// One member a day: "dayStart0" (Monday) to "dayStart6" (Sunday).
#define KX_WEEK(Record, member)                                                                              \
    KX_DAY(Record, member, 0), KX_DAY(Record, member, 1), KX_DAY(Record, member, 2),                         \
        KX_DAY(Record, member, 3), KX_DAY(Record, member, 4), KX_DAY(Record, member, 5),                     \
        KX_DAY(Record, member, 6)
// Adjacent literals join: dayStart with day 3 gives the key "dayStart3" at the offset of dayStart
// plus 12 bytes, so each such member must hold seven consecutive ints.
#define KX_DAY(Record, member, day)                                                                          \
    Field                                                                                                    \
    {                                                                                                        \
#member #day, offsetof(Record, member) + (day) * sizeof(int), 0                                      \
    }
// 1 + 4 × 7 = 29 fields: the enabled flag and four seven-day arrays.
const Fields kSchedule = {
    KX_INT(Zv_Ipc_WhitebalanceSchedule, enabled), KX_WEEK(Zv_Ipc_WhitebalanceSchedule, dayEnabled),
    KX_WEEK(Zv_Ipc_WhitebalanceSchedule, dayStart), KX_WEEK(Zv_Ipc_WhitebalanceSchedule, dayEnd),
    KX_WEEK(Zv_Ipc_WhitebalanceSchedule, dayMode)};
const Fields kPtzOsd = {KX_INT(Zv_Ipc_PTZOSD, enabled), KX_INT(Zv_Ipc_PTZOSD, position)};
const Fields kFisheyeVideo = {
    KX_INT(Zv_Ipc_FisheyeVideoConfig, mountMode), KX_INT(Zv_Ipc_FisheyeVideoConfig, displayMode),
    KX_INT(Zv_Ipc_FisheyeVideoConfig, width),     KX_INT(Zv_Ipc_FisheyeVideoConfig, height),
    KX_INT(Zv_Ipc_FisheyeVideoConfig, frameRate), KX_INT(Zv_Ipc_FisheyeVideoConfig, bitrate)};
// text is the only text member of the OSD table.
const Fields kOsd = {KX_INT(Zv_Ipc_OSD, textEnabled),      KX_TEXT(Zv_Ipc_OSD, text),
                     KX_INT(Zv_Ipc_OSD, textPosition),     KX_INT(Zv_Ipc_OSD, dateTimeEnabled),
                     KX_INT(Zv_Ipc_OSD, dateTimePosition), KX_INT(Zv_Ipc_OSD, dateTimeFormat),
                     KX_INT(Zv_Ipc_OSD, fontSize)};

#undef KX_INT
#undef KX_TEXT
#undef KX_WEEK
#undef KX_DAY

using Group = CameraSettingsGroup;

} // namespace

int Zv_Ipc_HasAudioInterface(int handle)
{
    // Reads the "present" key of the audio group: 1 when it is non-zero, 0 when it is zero,
    // missing, or the read failed.
    return askFlag(handle, Group::Audio, "present");
}

int Zv_Ipc_GetAudioConfig(int handle, Zv_Ipc_AudioConfig* config)
{
    // Every record call in this file passes channel 0; config is untouched on failure.
    return readRecord(handle, Group::Audio, 0, config, kAudio);
}

int Zv_Ipc_SetAudioConfig(int handle, const Zv_Ipc_AudioConfig* config)
{
    return writeRecord(handle, Group::Audio, 0, config, kAudio);
}

int Zv_Ipc_GetAudioOptions(int handle, Zv_Ipc_audio_options* options)
{
    // The options group is only read here, through the same field-table path.
    return readRecord(handle, Group::AudioOptions, 0, options, kAudioOptions);
}

int Zv_Ipc_GetSystemDate(int handle, Zv_Ipc_SystemDate* date)
{
    return readRecord(handle, Group::SystemDate, 0, date, kDate);
}

int Zv_Ipc_SetSystemDate(int handle, const Zv_Ipc_SystemDate* date)
{
    return writeRecord(handle, Group::SystemDate, 0, date, kDate);
}

int Zv_Ipc_SetDeviceName(int handle, const char* name)
{
    // A null name fails before the handle is looked up; otherwise only the name key is sent.
    if (!name)
        return kCameraFailed;
    return writeValues(handle, Group::DeviceName,
                       QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)}});
}

int Zv_Ipc_GetPortInfo(int handle, int* httpPort, int* rtspPort)
{
    if (!httpPort || !rtspPort)
        return kCameraFailed;
    // Two reads of the same group. The RTSP port is read only after the HTTP read succeeded, so
    // when the first read fails rtspPort stays unchanged while httpPort is still written.
    const int result = readValue(handle, Group::Ports, "httpPort", httpPort);
    return result == kCameraOk ? readValue(handle, Group::Ports, "rtspPort", rtspPort) : result;
}

int Zv_Ipc_SetPortInfo(int handle, int httpPort, int rtspPort)
{
    // Both ports go out in a single write.
    return writeValues(
        handle, Group::Ports,
        QJsonObject{{QStringLiteral("httpPort"), httpPort}, {QStringLiteral("rtspPort"), rtspPort}});
}

int Zv_Ipc_GetDDNS(int handle, Zv_Ipc_DDNS* ddns)
{
    return readRecord(handle, Group::Ddns, 0, ddns, kDdns);
}

int Zv_Ipc_SetDDNS(int handle, const Zv_Ipc_DDNS* ddns)
{
    return writeRecord(handle, Group::Ddns, 0, ddns, kDdns);
}

int Zv_Ipc_IsUpnpEnable(int handle)
{
    // The same key that SetUpnpEnable writes, read as 1 or 0 through askFlag.
    return askFlag(handle, Group::Upnp, "enabled");
}

int Zv_Ipc_SetUpnpEnable(int handle, int enable)
{
    // Any non-zero enable is sent as 1.
    return writeValues(handle, Group::Upnp, QJsonObject{{QStringLiteral("enabled"), enable != 0 ? 1 : 0}});
}

int Zv_Ipc_GetUpnpPortMapping(int handle, int* mapping)
{
    // A null mapping fails; otherwise it is written even when the read fails, with 0 for a missing
    // key.
    return readValue(handle, Group::Upnp, "mapping", mapping);
}

int Zv_Ipc_SetUpnpPortMapping(int handle, int mapping)
{
    // Only the mapping key is sent; the enabled flag is not part of this write.
    return writeValues(handle, Group::Upnp, QJsonObject{{QStringLiteral("mapping"), mapping}});
}

int Zv_Ipc_GetImagingConfig(int handle, Zv_Ipc_ImagingConfig* config)
{
    return readRecord(handle, Group::ImagingConfig, 0, config, kImagingConfig);
}

int Zv_Ipc_SetImagingConfig(int handle, const Zv_Ipc_ImagingConfig* config)
{
    return writeRecord(handle, Group::ImagingConfig, 0, config, kImagingConfig);
}

int Zv_Ipc_GetImagingSettings(int handle, Zv_Ipc_ImagingSettings* settings)
{
    return readRecord(handle, Group::ImagingSettings, 0, settings, kImagingSettings);
}

int Zv_Ipc_SetImagingSettings(int handle, const Zv_Ipc_ImagingSettings* settings)
{
    return writeRecord(handle, Group::ImagingSettings, 0, settings, kImagingSettings);
}

int Zv_Ipc_GetEnhancementConfig(int handle, Zv_Ipc_EnhancementConfig* config)
{
    return readRecord(handle, Group::Enhancement, 0, config, kEnhancement);
}

int Zv_Ipc_SetEnhancementConfig(int handle, const Zv_Ipc_EnhancementConfig* config)
{
    return writeRecord(handle, Group::Enhancement, 0, config, kEnhancement);
}

int Zv_Ipc_GetWhitebalanceSchedule(int handle, Zv_Ipc_WhitebalanceSchedule* schedule)
{
    // Reads all 29 schedule fields, the daily arrays among them, in one group read.
    return readRecord(handle, Group::WhiteBalanceSchedule, 0, schedule, kSchedule);
}

int Zv_Ipc_SetWhitebalanceSchedule(int handle, const Zv_Ipc_WhitebalanceSchedule* schedule)
{
    return writeRecord(handle, Group::WhiteBalanceSchedule, 0, schedule, kSchedule);
}

int Zv_Ipc_GetPTZOSD(int handle, Zv_Ipc_PTZOSD* osd)
{
    // Fills enabled and position only; a read failure leaves osd as it was.
    return readRecord(handle, Group::PtzOsd, 0, osd, kPtzOsd);
}

int Zv_Ipc_GetFisheyeVideoConfig(int handle, Zv_Ipc_FisheyeVideoConfig* config)
{
    // Six int fields, channel 0, as with the other record calls.
    return readRecord(handle, Group::FisheyeVideo, 0, config, kFisheyeVideo);
}

int Zv_Ipc_SetFisheyeVideoConfig(int handle, const Zv_Ipc_FisheyeVideoConfig* config)
{
    return writeRecord(handle, Group::FisheyeVideo, 0, config, kFisheyeVideo);
}

int Zv_Ipc_GetOSD(int handle, Zv_Ipc_OSD* osd)
{
    // A missing key leaves its member 0 and the text member empty but terminated.
    return readRecord(handle, Group::Osd, 0, osd, kOsd);
}

int Zv_Ipc_SetOSD(int handle, const Zv_Ipc_OSD* osd)
{
    return writeRecord(handle, Group::Osd, 0, osd, kOsd);
}

// Old firmware keeps the same OSD; the device's protocol revision, not the call, tells them apart.
int Zv_Ipc_GetOSD_ForOldVer(int handle, Zv_Ipc_OSD* osd)
{
    return Zv_Ipc_GetOSD(handle, osd);
}

int Zv_Ipc_SetOSD_ForOldVer(int handle, const Zv_Ipc_OSD* osd)
{
    return Zv_Ipc_SetOSD(handle, osd);
}

int Zv_Ipc_GetVideoFrameRate(int handle, int stream, int* maxFrameRate)
{
    const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
    if (!session || !maxFrameRate)
        return kCameraFailed;
    QJsonObject values;
    // Unlike the record calls, the stream index is used as the settings channel. maxFrameRate is
    // written even when the read failed, and is 0 when the key is missing.
    const int result = session->settings(Group::FrameRate, stream, values);
    *maxFrameRate = values.value(QLatin1String("maxFrameRate")).toInt();
    return result;
}
