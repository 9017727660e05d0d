#pragma once

#include "sdk/ZvIpcSdk.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The values a user set for one stream. Fields left empty keep what the camera holds, so one change
// can be laid over the current record of every camera of a batch.
struct VideoStreamChange
{
    int stream = 0; // 0 main, 1 sub, 2 third
    std::optional<bool> enabled;
    std::optional<QString> codec;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> frameRate;
    std::optional<int> bitrate;
    std::optional<int> gop;
    std::optional<int> rateMode;
    std::optional<int> quality;
    std::optional<int> profile;
    std::optional<bool> smartStream;
    std::optional<int> smartLevel;

    // Lays the change over a camera's record with the page's rules for that camera's model: a new size
    // or codec without a bit rate brings the size's default bit rate, and the I-frame interval is held
    // to the model's range. Each correction is added to notes.
    void applyTo(Zv_Ipc_VideoConfig& record, const QString& model, QStringList* notes = nullptr) const;

    // A change from the members of a stream object in the shape videoRecordJson writes; problems
    // name the members that do not fit.
    static VideoStreamChange fromJson(int stream, const QJsonObject& object, QStringList& problems);
};

QJsonObject videoRecordJson(const Zv_Ipc_VideoConfig& record);
