/*
 * Builds the editor for one recording channel of the disk calculator: a name, a stream-type
 * choice, a primary and a secondary group of codec, frame size, frame rate and bitrate combos, and
 * a record type with an event share. settings() reads the widgets into a DiskChannelSettings, and
 * setSettings writes one back. The change handlers refill the bitrate or frame-rate lists and
 * enable only the groups that the stream type uses. Every caption label is recorded when it is
 * created so that retranslate can rewrite all caption and combo texts.
 */
#include "calculator/ui/DiskChannelForm.h"

#include "base/Language.h"
#include "calculator/BitrateTables.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Yields ten entries, from "10%" to "100%" in steps of 10.
QStringList eventShares()
{
    QStringList shares;
    for (int percent = 10; percent <= 100; percent += 10)
        shares << QString::number(percent) + QLatin1Char('%');
    return shares;
}

// Text that is not in the list leaves the current selection unchanged.
void selectText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}
} // namespace

DiskChannelForm::DiskChannelForm(bool withBothStreams, QWidget* parent)
    : QWidget(parent), m_withBothStreams(withBothStreams)
{
    auto* top = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("channelNameLineEdit"));
    m_name->setMaxLength(32);
    m_streamType = new QComboBox(this);
    m_streamType->setObjectName(QStringLiteral("streamTypeComboBox"));
    // The items start with empty text; retranslate fills them in, and the third entry exists only
    // when both streams are offered.
    m_streamType->addItems({QString(), QString()});
    if (withBothStreams)
        m_streamType->addItem(QString());
    top->addRow(captionLabel(this, 100029, "Channel Name:"), m_name);
    // Id 0 means retranslate will use tr() on the literal instead of langText.
    top->addRow(captionLabel(this, 0, "Record Stream Type:"), m_streamType);

    m_primary = buildStreamGroup(QStringLiteral("primary"), BitrateTables::primaryFrameSizes());
    m_secondary = buildStreamGroup(QStringLiteral("secondary"), BitrateTables::secondaryFrameSizes());
    auto* streams = new QHBoxLayout;
    streams->addWidget(m_primary.group);
    streams->addWidget(m_secondary.group);

    m_recordType = new QComboBox(this);
    m_recordType->setObjectName(QStringLiteral("recordTypeComboBox"));
    m_recordType->addItems({QString(), QString()});
    m_event = new QComboBox(this);
    m_event->setObjectName(QStringLiteral("eventComboBox"));
    m_event->addItems(eventShares());
    // The event share starts at the last entry, "100%".
    m_event->setCurrentIndex(m_event->count() - 1);
    auto* record = new QFormLayout;
    record->addRow(captionLabel(this, 60061, "Record Type:"), m_recordType);
    record->addRow(captionLabel(this, 60065, "Event:"), m_event);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(streams);
    layout->addLayout(record);

    // Codec, frame size and rate all feed the primary bitrate preset; on the secondary side only a
    // frame size change is handled.
    connect(m_primary.codec, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DiskChannelForm::primaryStreamChanged);
    connect(m_primary.frameSize, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DiskChannelForm::primaryStreamChanged);
    connect(m_primary.frameRate, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DiskChannelForm::primaryStreamChanged);
    connect(m_secondary.frameSize, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DiskChannelForm::secondaryFrameSizeChanged);
    connect(m_streamType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DiskChannelForm::onStreamTypeChange);
    connect(m_recordType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DiskChannelForm::onRecordTypeChange);

    retranslate();
    // The defaults go through setSettings, so the same selection handlers run as for any loaded
    // channel.
    DiskChannelSettings defaults;
    defaults.primary = {BitrateTables::codecH264, QStringLiteral("1080P(1920*1080)"), 25, 4096};
    defaults.secondary = {BitrateTables::codecH264, QStringLiteral("640*480"),
                          BitrateTables::secondaryDefaultFrameRate, BitrateTables::secondaryDefaultBitrate};
    setSettings(defaults);
}

DiskChannelForm::StreamFields DiskChannelForm::buildStreamGroup(const QString& objectPrefix,
                                                                const QStringList& frameSizes)
{
    StreamFields fields;
    fields.group = new QGroupBox(this);
    fields.group->setObjectName(objectPrefix + QStringLiteral("GroupBox"));
    // Each combo is parented to the group and named prefix plus suffix, for example
    // "primaryCodecComboBox".
    auto combo = [&](const QString& name, const QStringList& items) {
        auto* box = new QComboBox(fields.group);
        box->setObjectName(objectPrefix + name);
        box->addItems(items);
        box->setMaxVisibleItems(12);
        return box;
    };
    fields.codec = combo(QStringLiteral("CodecComboBox"), BitrateTables::videoCodecs());
    fields.frameSize = combo(QStringLiteral("FrameSizeComboBox"), frameSizes);
    fields.frameRate = combo(QStringLiteral("FrameRateComboBox"), BitrateTables::frameRateTexts());
    fields.bitRate = combo(QStringLiteral("BitRateComboBox"), BitrateTables::bareLadderTexts());
    auto* form = new QFormLayout(fields.group);
    // The label order must match the boxes array below, since both are paired by index.
    const std::pair<int, const char*> labels[] = {{60003, "Video Codec:"},
                                                  {60004, "Frame Size:"},
                                                  {102010, "Frame Rate(fps):"},
                                                  {100038, "Bit Rate(kbps):"}};
    QComboBox* boxes[] = {fields.codec, fields.frameSize, fields.frameRate, fields.bitRate};
    for (int i = 0; i < 4; ++i)
        form->addRow(captionLabel(fields.group, labels[i].first, labels[i].second), boxes[i]);
    return fields;
}

QLabel* DiskChannelForm::captionLabel(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(parent);
    // Only the text pointer is stored and read again on every retranslate, so callers pass string
    // literals.
    m_captions.append({label, id, text});
    return label;
}

void DiskChannelForm::retranslate()
{
    for (const Caption& caption : m_captions) {
        caption.label->setText(caption.id ? langText(caption.id, QString::fromLatin1(caption.text))
                                          : tr(caption.text));
    }
    m_streamType->setItemText(0, langText(100026, QStringLiteral("Primary")));
    m_streamType->setItemText(1, langText(100027, QStringLiteral("Secondary")));
    if (m_withBothStreams)
        m_streamType->setItemText(2, langText(100028, QStringLiteral("Primary+Secondary")));
    m_primary.group->setTitle(langText(100026, QStringLiteral("Primary")));
    m_secondary.group->setTitle(langText(100027, QStringLiteral("Secondary")));
    m_recordType->setItemText(0, langText(60062, QStringLiteral("Continuous")));
    m_recordType->setItemText(1, langText(60063, QStringLiteral("Event")));
}

void DiskChannelForm::primaryStreamChanged()
{
    // The current bitrate is read before clear() discards it, so it can be reselected when no
    // preset applies.
    const QString previous = m_primary.bitRate->currentText();
    const int preset = BitrateTables::primaryBitratePreset(m_primary.frameSize->currentText(),
                                                           m_primary.codec->currentIndex(),
                                                           m_primary.frameRate->currentText().toInt());
    m_primary.bitRate->clear();
    m_primary.bitRate->addItems(BitrateTables::bareLadderTexts());
    // A positive preset wins. Otherwise the earlier bitrate is kept if it is still in the ladder,
    // and if it is not, the refilled list keeps whatever clear/addItems left selected.
    selectText(m_primary.bitRate, preset > 0 ? QString::number(preset) : previous);
}

void DiskChannelForm::secondaryFrameSizeChanged()
{
    // Any secondary frame size change resets both the frame rate and the bitrate to the secondary
    // defaults, overwriting the user's choices.
    m_secondary.frameRate->clear();
    m_secondary.frameRate->addItems(BitrateTables::frameRateTexts());
    selectText(m_secondary.frameRate, QString::number(BitrateTables::secondaryDefaultFrameRate));
    selectText(m_secondary.bitRate, QString::number(BitrateTables::secondaryDefaultBitrate));
}

void DiskChannelForm::onStreamTypeChange()
{
    const int type = m_streamType->currentIndex();
    // A single-stream choice disables the other group; the both-streams entry leaves both groups
    // enabled.
    m_primary.group->setEnabled(type != DiskChannelSettings::Secondary);
    m_secondary.group->setEnabled(type != DiskChannelSettings::Primary);
}

void DiskChannelForm::onRecordTypeChange()
{
    // The event share applies only to record type index 1, event recording.
    m_event->setEnabled(m_recordType->currentIndex() == 1);
}

DiskStreamSettings DiskChannelForm::streamSettings(const StreamFields& fields)
{
    // Non-numeric combo text reads as 0 through toInt.
    return {fields.codec->currentIndex(), fields.frameSize->currentText(),
            fields.frameRate->currentText().toInt(), fields.bitRate->currentText().toInt()};
}

void DiskChannelForm::setStreamSettings(const StreamFields& fields, const DiskStreamSettings& settings)
{
    // The frame size, codec and rate selections run the presets; the stored bitrate comes last.
    selectText(fields.frameSize, settings.frameSize);
    // The index is clamped: -1 becomes 0, and anything past the end becomes the last entry.
    fields.codec->setCurrentIndex(qBound(0, settings.codec, fields.codec->count() - 1));
    selectText(fields.frameRate, QString::number(settings.frameRate));
    // If the stored bitrate is not in the list, the preset chosen by the earlier selections stays.
    selectText(fields.bitRate, QString::number(settings.bitRateKbps));
}

DiskChannelSettings DiskChannelForm::settings() const
{
    DiskChannelSettings settings;
    settings.name = m_name->text();
    settings.streamType = m_streamType->currentIndex();
    settings.primary = streamSettings(m_primary);
    settings.secondary = streamSettings(m_secondary);
    settings.eventRecording = m_recordType->currentIndex() == 1;
    // "30%" becomes 30 once the percent sign is removed.
    settings.eventPercent = m_event->currentText().remove(QLatin1Char('%')).toInt();
    return settings;
}

void DiskChannelForm::setSettings(const DiskChannelSettings& settings)
{
    m_name->setText(settings.name);
    // Cleared so that nameEdited reports only user edits made after this load.
    m_name->setModified(false);
    m_streamType->setCurrentIndex(qBound(0, settings.streamType, m_streamType->count() - 1));
    setStreamSettings(m_primary, settings.primary);
    setStreamSettings(m_secondary, settings.secondary);
    m_recordType->setCurrentIndex(settings.eventRecording ? 1 : 0);
    selectText(m_event, QString::number(settings.eventPercent) + QLatin1Char('%'));
    // Both handlers are called explicitly because setCurrentIndex emits no change signal when the
    // index is unchanged, and the enabled states would then not be updated.
    onStreamTypeChange();
    onRecordTypeChange();
}

bool DiskChannelForm::nameEdited() const
{
    return m_name->isModified();
}
