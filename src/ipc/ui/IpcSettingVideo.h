#pragma once

#include "ipc/settings/VideoStreamChange.h"

#include <QJsonObject>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

// The Video page: the encoder settings of the clicked camera's streams, kept consistent while the
// user edits (bit rate following size and codec, frame rate following size, I-frame interval held to
// the model's range). The panel reads the page's values as changes when it writes to the checked
// cameras.
class IpcSettingVideo : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStreams = 3;

    explicit IpcSettingVideo(QWidget* parent = nullptr);

    // Fills the stream's group from the camera's record (the video page's member names).
    void initStream(int stream, const QJsonObject& record, const QString& model);
    // Hides the third group for cameras with two streams; clears when count is 0.
    void setStreamCount(int count);
    // Every value of every shown stream, to lay over each checked camera's records.
    QVector<VideoStreamChange> changes() const;

    void retranslate();

signals:
    void SaveParameters();

public slots:
    void OnChangeCodec(int stream);
    void OnChangeRes(int stream);
    void SetIFrame(int stream);

private:
    struct Group
    {
        QGroupBox* box = nullptr;
        QCheckBox* enable = nullptr;
        QComboBox* codec = nullptr;
        QComboBox* profile = nullptr;
        QComboBox* size = nullptr;
        QComboBox* frameRate = nullptr;
        QComboBox* bitrate = nullptr;
        QComboBox* rateMode = nullptr;
        QSpinBox* quality = nullptr;
        QLineEdit* gop = nullptr;
        QCheckBox* smart = nullptr;
        QSpinBox* smartLevel = nullptr;
    };

    QGroupBox* buildGroup(int stream);
    // The labelled fields of a group, in the order of their rows.
    static QVector<QWidget*> fieldsOf(const Group& g);
    void selectData(QComboBox* combo, const QVariant& value, const QString& text);

    Group m_groups[kStreams];
    QString m_model;
    int m_maxFrameRate = 30;
};
