#pragma once

#include <QString>
#include <QVector>

// The recorder models that the calculators offer, with the number of camera channels each takes and
// the incoming bandwidth it can record.
struct RecorderModel
{
    QString name;
    int channels = 0;
    int bandwidthKbps = 0;
};

// All models in the order the recorder combo boxes list them.
const QVector<RecorderModel>& recorderCatalogue();

// The model of that exact name, or nullptr.
const RecorderModel* findRecorderModel(const QString& name);
