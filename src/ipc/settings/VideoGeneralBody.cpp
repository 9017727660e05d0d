/*
 * Turns up to three stream records into the named objects of a JSON stream-list body, renaming
 * each record field to the body's key; records past the third are ignored.
 */
#include "VideoGeneralBody.h"

#include <cstring>

QJsonObject videoGeneralStreamList(const QVector<Zv_Ipc_VideoConfig>& records)
{
    static const char* const kNames[] = {"mainStream", "subStream", "thirdStream"};
    QJsonObject list;
    // With two records only mainStream and subStream appear, and an empty vector gives an empty
    // object.
    for (int stream = 0; stream < qMin(3, int(records.size())); ++stream) {
        const Zv_Ipc_VideoConfig& record = records.at(stream);
        // strnlen stops at the array end, so a codec that fills the whole array with no
        // terminating zero is read only up to that end.
        QJsonObject object{
            {QStringLiteral("bitrate"), record.bitrate},
            {QStringLiteral("framerate"), record.frameRate},
            {QStringLiteral("height"), record.height},
            {QStringLiteral("width"), record.width},
            {QStringLiteral("profile"), record.profile},
            {QStringLiteral("profileCodec"),
             QString::fromUtf8(record.codec, int(strnlen(record.codec, sizeof(record.codec))))},
            {QStringLiteral("profileGop"), record.gop},
            {QStringLiteral("rateMode"), record.rateMode},
            {QStringLiteral("rateQuality"), record.quality},
            {QStringLiteral("smartStreamEnable"), record.smartStream},
            {QStringLiteral("smartStreamLevel"), record.smartLevel},
        };
        if (stream > 0)
            object.insert(QStringLiteral("enable"), record.enabled);
        list.insert(QLatin1String(kNames[stream]), object);
    }
    return list;
}
