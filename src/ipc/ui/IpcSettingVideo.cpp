/*
 * Lays out one group box per video stream, each with codec, profile, frame size, frame rate, bit
 * rate, rate control, quality, I-frame interval and smart-stream fields. initStream copies a
 * camera's stream record into a group, adding combo entries for values the lists lack;
 * setStreamCount hides groups past the camera's stream count. User edits of codec, frame size and
 * I-frame interval run the VideoStreamRules checks, which adjust the profile, frame rate, bit rate
 * or interval. changes() turns each visible group back into a VideoStreamChange for saving.
 */
#include "IpcSettingVideo.h"

#include "base/Language.h"
#include "ipc/settings/VideoStreamRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>

namespace {

// initStream matches a camera's size by the "width*height" ending, so each entry must end in that
// form, bare or closed by a parenthesis.
const char* const kMainSizes[] = {"4K(3840*2160)",    "5M(2592*1944)",  "4M(2560*1440)",  "3M(2048*1536)",
                                  "1080P(1920*1080)", "1.3M(1280*960)", "720P(1280*720)", "D1(704*576)"};
const char* const kSubSizes[] = {"D1(704*576)", "640*360", "352*288", "320*240"};
constexpr int kMaxFrameRate = 30;

} // namespace

IpcSettingVideo::IpcSettingVideo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ipcSettingVideo"));
    auto* streams = new QHBoxLayout;
    for (int stream = 0; stream < kStreams; ++stream)
        streams->addWidget(buildGroup(stream), 1);
    auto* save = new QPushButton(langText(990945, QStringLiteral("Save Parameters")), this);
    save->setObjectName(QStringLiteral("saveVideoButton"));
    connect(save, &QPushButton::clicked, this, &IpcSettingVideo::SaveParameters);
    auto* box = new QVBoxLayout(this);
    box->addLayout(streams);
    box->addWidget(save, 0, Qt::AlignRight);
    box->addStretch();
    retranslate();
}

QGroupBox* IpcSettingVideo::buildGroup(int stream)
{
    Group& g = m_groups[stream];
    g.box = new QGroupBox(this);
    auto* form = new QFormLayout(g.box);
    g.enable = new QCheckBox(g.box);
    g.enable->setChecked(true);
    // Only the secondary streams can be switched off; changes() always reports stream 0 as
    // enabled.
    g.enable->setVisible(stream > 0);
    g.codec = new QComboBox(g.box);
    // The data equals the text, so codec comparisons read currentData and are unaffected by
    // translation.
    for (const char* codec : {"H.264", "H.265", "MJPEG"})
        g.codec->addItem(QLatin1String(codec), QLatin1String(codec));
    g.profile = new QComboBox(g.box);
    // The item data holds the profile number, not the index; retranslate and changes() both rely
    // on that data.
    for (int index = 0; index < 3; ++index)
        g.profile->addItem(VideoStreamRules::profileName(VideoStreamRules::profileNumber(index)),
                           VideoStreamRules::profileNumber(index));
    g.size = new QComboBox(g.box);
    if (stream == 0) {
        for (const char* size : kMainSizes)
            g.size->addItem(QLatin1String(size));
    } else {
        for (const char* size : kSubSizes)
            g.size->addItem(QLatin1String(size));
    }
    g.frameRate = new QComboBox(g.box);
    // Each entry's data is its rate, so selectData finds a camera's rate by value rather than by
    // position.
    for (int rate = 1; rate <= kMaxFrameRate; ++rate)
        g.frameRate->addItem(QString::number(rate), rate);
    g.bitrate = new QComboBox(g.box);
    for (int rate : VideoStreamRules::bitrateEntries())
        g.bitrate->addItem(QString::number(rate), rate);
    g.rateMode = new QComboBox(g.box);
    // Data equals index here, which lets initStream set the index straight from the clamped
    // rateMode.
    g.rateMode->addItem(QStringLiteral("CBR"), 0);
    g.rateMode->addItem(QStringLiteral("VBR"), 1);
    g.quality = new QSpinBox(g.box);
    g.quality->setRange(0, 100);
    g.gop = new QLineEdit(g.box);
    g.gop->setValidator(new QIntValidator(0, 999, g.gop));
    g.gop->setObjectName(QStringLiteral("gopEdit%1").arg(stream));
    g.smart = new QCheckBox(g.box);
    g.smartLevel = new QSpinBox(g.box);
    g.smartLevel->setRange(0, 10);
    form->addRow(g.enable);
    // The labels get their catalogue texts in retranslate().
    for (QWidget* field : fieldsOf(g))
        form->addRow(new QLabel(g.box), field);
    // activated is user-only, so initStream loading a record does not rerun these rules.
    connect(g.codec, qOverload<int>(&QComboBox::activated), this, [this, stream] { OnChangeCodec(stream); });
    connect(g.size, qOverload<int>(&QComboBox::activated), this, [this, stream] { OnChangeRes(stream); });
    connect(g.gop, &QLineEdit::editingFinished, this, [this, stream] { SetIFrame(stream); });
    return g.box;
}

QVector<QWidget*> IpcSettingVideo::fieldsOf(const Group& g)
{
    return {g.codec,    g.profile, g.size, g.frameRate, g.bitrate,
            g.rateMode, g.quality, g.gop,  g.smart,     g.smartLevel};
}

void IpcSettingVideo::retranslate()
{
    const char* const titles[] = {"Primary Stream Settings", "Secondary Stream Settings",
                                  "Third Stream Settings"};
    // In the order of fieldsOf().
    static const struct
    {
        int id;
        const char* text;
    } kLabels[] = {{991065, "Video Codec:"},  {991066, "Profile:"},
                   {991067, "Frame Size:"},   {991068, "Maximum Frame Rate:"},
                   {991069, "Bit Rate:"},     {991070, "Bit Rate Control:"},
                   {991071, "JPEG Quality:"}, {991072, "I-Frame Interval:"},
                   {991073, "Smart Stream:"}, {991074, "Level:"}};
    for (int stream = 0; stream < kStreams; ++stream) {
        Group& g = m_groups[stream];
        g.box->setTitle(langText(990946 + stream, QLatin1String(titles[stream])));
        g.enable->setText(langText(990949, QStringLiteral("Enable")));
        // The labels were never stored; they are found again through the form as the label of each
        // field.
        const auto* form = qobject_cast<QFormLayout*>(g.box->layout());
        const QVector<QWidget*> fields = fieldsOf(g);
        for (int field = 0; field < fields.size(); ++field) {
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(fields.at(field))))
                label->setText(langText(kLabels[field].id, QLatin1String(kLabels[field].text)));
        }
        for (int index = 0; index < g.profile->count(); ++index)
            g.profile->setItemText(index, VideoStreamRules::profileName(g.profile->itemData(index).toInt()));
    }
}

void IpcSettingVideo::selectData(QComboBox* combo, const QVariant& value, const QString& text)
{
    // A value absent from the list is appended with the given text and stays there for later
    // cameras; for example a bit rate not in bitrateEntries becomes a new last item and is
    // selected.
    int index = combo->findData(value);
    if (index < 0) {
        combo->addItem(text, value);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

void IpcSettingVideo::initStream(int stream, const QJsonObject& record, const QString& model)
{
    if (stream < 0 || stream >= kStreams)
        return;
    m_model = model;
    Group& g = m_groups[stream];
    // A record without "enabled" leaves the stream on.
    g.enable->setChecked(record.value(QLatin1String("enabled")).toBool(true));
    const QString codec = record.value(QLatin1String("codec")).toString();
    selectData(g.codec, codec, codec);
    g.profile->setCurrentIndex(
        VideoStreamRules::profileIndex(record.value(QLatin1String("profile")).toInt()));
    const int width = record.value(QLatin1String("width")).toInt();
    const int height = record.value(QLatin1String("height")).toInt();
    const QString size = QStringLiteral("%1*%2").arg(width).arg(height);
    int sizeIndex = -1;
    // The last match wins. For width 1280 and height 960 the text is "1280*960", which matches
    // "1.3M(1280*960)" through the ")" form; "640*360" matches bare. A record without a size gives
    // "0*0", which is appended as its own entry.
    for (int i = 0; i < g.size->count(); ++i) {
        if (g.size->itemText(i).endsWith(size) || g.size->itemText(i).endsWith(size + QLatin1Char(')')))
            sizeIndex = i;
    }
    if (sizeIndex < 0) {
        g.size->addItem(size);
        sizeIndex = g.size->count() - 1;
    }
    g.size->setCurrentIndex(sizeIndex);
    const int frameRate = record.value(QLatin1String("frameRate")).toInt();
    selectData(g.frameRate, frameRate, QString::number(frameRate));
    const int bitrate = record.value(QLatin1String("bitrate")).toInt();
    selectData(g.bitrate, bitrate, QString::number(bitrate));
    // Anything outside 0 and 1 is clamped onto CBR or VBR.
    g.rateMode->setCurrentIndex(qBound(0, record.value(QLatin1String("rateMode")).toInt(), 1));
    g.quality->setValue(record.value(QLatin1String("quality")).toInt());
    g.gop->setText(QString::number(record.value(QLatin1String("gop")).toInt()));
    g.smart->setChecked(record.value(QLatin1String("smartStream")).toBool());
    g.smartLevel->setValue(record.value(QLatin1String("smartLevel")).toInt());
    // The profile means nothing to MJPEG.
    g.profile->setEnabled(codec != QLatin1String("MJPEG"));
    if (codec == QLatin1String("MJPEG"))
        g.profile->setCurrentIndex(0);
}

void IpcSettingVideo::setStreamCount(int count)
{
    // A count of 0 shows every group rather than none.
    for (int stream = 0; stream < kStreams; ++stream)
        m_groups[stream].box->setVisible(count == 0 || stream < count);
}

void IpcSettingVideo::OnChangeCodec(int stream)
{
    Group& g = m_groups[stream];
    const bool mjpeg = g.codec->currentData().toString() == QLatin1String("MJPEG");
    g.profile->setEnabled(!mjpeg);
    if (mjpeg)
        g.profile->setCurrentIndex(0);
    // Rerunning the size rules here is needed because the default bit rate depends on the codec as
    // well as the size.
    OnChangeRes(stream);
}

void IpcSettingVideo::OnChangeRes(int stream)
{
    Group& g = m_groups[stream];
    // The frame rate is adjusted even when the size text below fails to parse; only the bit rate
    // waits on a valid size.
    const int index =
        VideoStreamRules::frameRateIndex(m_maxFrameRate, g.frameRate->count(), g.frameRate->currentIndex());
    g.frameRate->setCurrentIndex(index);
    int width = 0;
    int height = 0;
    if (!VideoStreamRules::parseFrameSize(g.size->currentText(), width, height))
        return;
    const int bitrate = VideoStreamRules::defaultBitrate(width, height, g.codec->currentData().toString());
    // A default of 0 or less leaves the user's bit rate as it is.
    if (bitrate > 0)
        selectData(g.bitrate, bitrate, QString::number(bitrate));
}

void IpcSettingVideo::SetIFrame(int stream)
{
    QLineEdit* edit = m_groups[stream].gop;
    // Non-numeric text reads as 0 and is passed to checkIFrame like any other value; the field
    // changes only when the check reports a correction.
    const VideoStreamRules::IFrameCheck check = VideoStreamRules::checkIFrame(edit->text().toInt(), m_model);
    if (!check.corrected)
        return;
    edit->setText(QString::number(check.value));
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, QColor(234, 221, 95, 255));
    QToolTip::setPalette(tip);
    // The corrected value's reason appears just below the edit, in the yellow set above.
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), check.message, edit);
}

QVector<VideoStreamChange> IpcSettingVideo::changes() const
{
    QVector<VideoStreamChange> list;
    for (int stream = 0; stream < kStreams; ++stream) {
        const Group& g = m_groups[stream];
        // isVisibleTo ignores whether the panel itself is shown, so only groups hidden by
        // setStreamCount are skipped.
        if (!g.box->isVisibleTo(this))
            continue;
        VideoStreamChange change;
        change.stream = stream;
        change.enabled = stream == 0 || g.enable->isChecked();
        change.codec = g.codec->currentData().toString();
        change.profile = g.profile->currentData().toInt();
        int width = 0;
        int height = 0;
        // When the size text does not parse, width and height keep the VideoStreamChange defaults.
        if (VideoStreamRules::parseFrameSize(g.size->currentText(), width, height)) {
            change.width = width;
            change.height = height;
        }
        change.frameRate = g.frameRate->currentData().toInt();
        change.bitrate = g.bitrate->currentData().toInt();
        change.rateMode = g.rateMode->currentData().toInt();
        change.quality = g.quality->value();
        // An empty interval field reads as 0.
        change.gop = g.gop->text().toInt();
        change.smartStream = g.smart->isChecked();
        change.smartLevel = g.smartLevel->value();
        list.append(change);
    }
    return list;
}
