#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// What one stream of a disk-calculator channel records.
struct DiskStreamSettings
{
    int codec = 0; // index into BitrateTables::videoCodecs()
    QString frameSize;
    int frameRate = 25;
    int bitRateKbps = 0;
};

// The settings of a channel as the add and modify dialogs edit them.
struct DiskChannelSettings
{
    enum StreamType
    {
        Primary = 0,
        Secondary = 1,
        PrimaryAndSecondary = 2
    };

    QString name;
    int streamType = Primary;
    DiskStreamSettings primary;
    DiskStreamSettings secondary;
    bool eventRecording = false;
    int eventPercent = 100;
};

// The fields shared by the add and modify dialogs: name, stream type, the primary and secondary
// stream groups with their bitrate presets, record type and event share.
class DiskChannelForm final : public QWidget
{
    Q_OBJECT

public:
    // withBothStreams: offer "Primary+Secondary" (adding channels); a table row is one stream.
    DiskChannelForm(bool withBothStreams, QWidget* parent = nullptr);

    DiskChannelSettings settings() const;
    void setSettings(const DiskChannelSettings& settings);
    // True once the user edited the name field.
    bool nameEdited() const;

public slots:
    // A primary frame size, codec or frame rate changed: refill the bitrate list and preselect.
    void primaryStreamChanged();
    // The secondary frame size changed: frame rate 25 and bitrate 512 are preselected.
    void secondaryFrameSizeChanged();
    void onStreamTypeChange();
    void onRecordTypeChange();

private:
    struct StreamFields
    {
        QGroupBox* group = nullptr;
        QComboBox* codec = nullptr;
        QComboBox* frameSize = nullptr;
        QComboBox* frameRate = nullptr;
        QComboBox* bitRate = nullptr;
    };

    StreamFields buildStreamGroup(const QString& objectPrefix, const QStringList& frameSizes);
    static DiskStreamSettings streamSettings(const StreamFields& fields);
    static void setStreamSettings(const StreamFields& fields, const DiskStreamSettings& settings);
    void retranslate();

    QLineEdit* m_name = nullptr;
    QComboBox* m_streamType = nullptr;
    StreamFields m_primary;
    StreamFields m_secondary;
    QComboBox* m_recordType = nullptr;
    QComboBox* m_event = nullptr;
    struct Caption
    {
        QLabel* label;
        int id; // 0: no catalogue id
        const char* text;
    };
    QLabel* captionLabel(QWidget* parent, int id, const char* text);

    QList<Caption> m_captions;
    bool m_withBothStreams;
};
