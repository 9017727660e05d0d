/*
 * Converts between a stream's JSON object and the library's video record in both directions.
 * fromJson checks each member into an optional field of VideoStreamChange and collects one problem
 * line per bad member instead of stopping. applyTo later lays only the fields that were set over a
 * record read from the camera, filling in a default bit rate and clamping the I-frame interval
 * through VideoStreamRules. videoRecordJson writes a whole record back under the same member names
 * that fromJson reads.
 */
#include "VideoStreamChange.h"

#include "VideoStreamRules.h"

#include <cmath>
#include <cstring>

namespace {

// The only codec names fromJson accepts. The comparison is exact, so "h.264" is refused.
const QStringList& codecs()
{
    static const QStringList names{QStringLiteral("H.264"), QStringLiteral("H.265"), QStringLiteral("MJPEG"),
                                   QStringLiteral("MPEG4")};
    return names;
}

// Leaves target untouched when the member is missing or bad, so an absent member keeps the
// camera's value and a bad one only adds a problem.
void readInt(const QJsonObject& object, const char* key, int low, int high, std::optional<int>& target,
             QStringList& problems)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return;
    const double number = value.toDouble();
    // Range first: a number far outside int has no int value to compare with.
    if (!value.isDouble() || !(number >= low && number <= high) || number != std::floor(number)) {
        problems.append(
            QStringLiteral("%1 must be a whole number from %2 to %3").arg(key).arg(low).arg(high));
        return;
    }
    // Examples: 30.0 becomes 30, while 29.5 fails the whole-number test and 1e20 fails the range;
    // the string "30" fails because it is not a JSON number.
    target = int(number);
}

// Only true JSON booleans pass; 1 or "true" add a problem.
void readBool(const QJsonObject& object, const char* key, std::optional<bool>& target, QStringList& problems)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return;
    if (!value.isBool()) {
        problems.append(QStringLiteral("%1 must be true or false").arg(key));
        return;
    }
    target = value.toBool();
}

} // namespace

void VideoStreamChange::applyTo(Zv_Ipc_VideoConfig& record, const QString& model, QStringList* notes) const
{
    // Read before the codec is overwritten, so that the default bit rate can tell whether the
    // codec really changed.
    const QString oldCodec =
        QString::fromUtf8(record.codec, int(strnlen(record.codec, sizeof(record.codec))));
    if (enabled)
        record.enabled = *enabled ? 1 : 0;
    if (codec) {
        // The new codec is cut to one byte less than the array, and the array is zeroed first, so
        // the stored codec always ends in a zero byte.
        const QByteArray bytes = codec->toUtf8().left(int(sizeof(record.codec)) - 1);
        memset(record.codec, 0, sizeof(record.codec));
        memcpy(record.codec, bytes.constData(), size_t(bytes.size()));
    }
    // Compared before width and height are assigned. Setting the size the record already holds
    // counts as no change.
    const bool sizeChanged = (width && *width != record.width) || (height && *height != record.height);
    if (width)
        record.width = *width;
    if (height)
        record.height = *height;
    if (frameRate)
        record.frameRate = *frameRate;
    // An explicit bit rate wins. Otherwise a new size or codec looks up the record's new size:
    // 1280*720 gives 1024 with H.265 and 2048 with H.264. A size with no table entry, or MJPEG,
    // returns 0 and the old bit rate stays.
    if (bitrate) {
        record.bitrate = *bitrate;
    } else if (sizeChanged || (codec && *codec != oldCodec)) {
        const int preset =
            VideoStreamRules::defaultBitrate(record.width, record.height, codec ? *codec : oldCodec);
        if (preset > 0)
            record.bitrate = preset;
    }
    if (gop) {
        // checkIFrame moves the value into 1..limit for the model; 300 on a model containing "Q"
        // becomes 240. The note is added only when a list was passed.
        const VideoStreamRules::IFrameCheck check = VideoStreamRules::checkIFrame(*gop, model);
        record.gop = check.value;
        if (check.corrected && notes)
            notes->append(check.message);
    }
    if (rateMode)
        record.rateMode = *rateMode;
    if (quality)
        record.quality = *quality;
    if (profile)
        record.profile = *profile;
    if (smartStream)
        record.smartStream = *smartStream ? 1 : 0;
    if (smartLevel)
        record.smartLevel = *smartLevel;
}

// Every member is read even after a problem, so one call names all bad members. The change is
// returned either way, and callers must look at problems before using it.
VideoStreamChange VideoStreamChange::fromJson(int stream, const QJsonObject& object, QStringList& problems)
{
    VideoStreamChange change;
    change.stream = stream;
    readBool(object, "enabled", change.enabled, problems);
    // A non-string codec reads as an empty string and is refused just like an unknown name.
    const QJsonValue codec = object.value(QLatin1String("codec"));
    if (!codec.isUndefined()) {
        if (codecs().contains(codec.toString()))
            change.codec = codec.toString();
        else
            problems.append(
                QStringLiteral("codec must be one of %1").arg(codecs().join(QStringLiteral(", "))));
    }
    readInt(object, "width", 16, 16384, change.width, problems);
    readInt(object, "height", 16, 16384, change.height, problems);
    readInt(object, "frameRate", 1, 240, change.frameRate, problems);
    readInt(object, "bitrate", 16, 102400, change.bitrate, problems);
    // Held to the model's range per camera; only nonsense is refused here.
    readInt(object, "gop", 0, 999, change.gop, problems);
    readInt(object, "rateMode", 0, 1, change.rateMode, problems);
    readInt(object, "quality", 0, 100, change.quality, problems);
    readInt(object, "profile", 0, 255, change.profile, problems);
    readBool(object, "smartStream", change.smartStream, problems);
    readInt(object, "smartLevel", 0, 10, change.smartLevel, problems);
    // Only one of the two given is refused, so a size is never half changed; giving neither is
    // fine.
    if (change.width.has_value() != change.height.has_value())
        problems.append(QStringLiteral("width and height go together"));
    return change;
}

// Uses the member names fromJson reads and writes both flag fields as JSON booleans, so a saved
// record can be read back as a change for another camera.
QJsonObject videoRecordJson(const Zv_Ipc_VideoConfig& record)
{
    return QJsonObject{
        {QStringLiteral("enabled"), record.enabled != 0},
        {QStringLiteral("codec"),
         QString::fromUtf8(record.codec, int(strnlen(record.codec, sizeof(record.codec))))},
        {QStringLiteral("width"), record.width},
        {QStringLiteral("height"), record.height},
        {QStringLiteral("frameRate"), record.frameRate},
        {QStringLiteral("bitrate"), record.bitrate},
        {QStringLiteral("gop"), record.gop},
        {QStringLiteral("rateMode"), record.rateMode},
        {QStringLiteral("quality"), record.quality},
        {QStringLiteral("profile"), record.profile},
        {QStringLiteral("smartStream"), record.smartStream != 0},
        {QStringLiteral("smartLevel"), record.smartLevel},
    };
}
