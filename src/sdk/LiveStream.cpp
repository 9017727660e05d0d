#include "LiveStream.h"

#include "FfmpegHandles.h"
#include "RtspAddress.h"

#include <QDebug>
#include <chrono>
#include <cstdarg>
#include <vector>

namespace {

// How often a back-off wait looks at the clock again; the clock may be a test's, moved by hand.
constexpr std::chrono::milliseconds kBackoffPoll{50};

// FFmpeg's own warnings and errors reach the debug log; a line that quotes the stream's address
// loses its credentials first.
void logLine(void* object, int level, const char* format, va_list args)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof(line), &printPrefix);
    qDebug().noquote() << "live stream:"
                       << RtspAddress::withoutCredentials(QString::fromUtf8(line).trimmed());
}

void setUpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        avformat_network_init();
        av_log_set_callback(&logLine);
    });
}

// The first video stream FFmpeg can decode for us, or -1.
int videoStreamOf(const AVFormatContext& input)
{
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVCodecParameters* parameters = input.streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
            (parameters->codec_id == AV_CODEC_ID_H264 || parameters->codec_id == AV_CODEC_ID_HEVC))
            return int(i);
    }
    return -1;
}

Ffmpeg::Codec openDecoder(const AVCodecParameters& parameters)
{
    const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
    if (!decoder)
        return nullptr;
    Ffmpeg::Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), &parameters) < 0)
        return nullptr;
    // A picture leaves the decoder as soon as it is complete: no reordering delay, and threads work on
    // slices of one picture, never on several pictures at once.
    codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    codec->thread_type = FF_THREAD_SLICE;
    // A stream joined between key frames starts with pictures that refer to ones never received; the
    // decoder would show them as grey guesses, so they wait for the first key frame instead.
    codec->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

// Converts decoded pictures to RGB24 rows without padding, keeping the converter and the buffer while
// the size and the format stay.
class RgbConverter
{
public:
    // The picture, or a picture with no data when the frame has a size we refuse or cannot convert.
    LivePicture convert(const AVFrame& frame)
    {
        LivePicture picture;
        if (!LivePictureSize::allowed(frame.width, frame.height)) {
            if (!m_refusalLogged)
                qDebug() << "live stream: refused a picture of" << frame.width << "x" << frame.height;
            m_refusalLogged = true;
            return picture;
        }
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame.width, frame.height,
                                            AVPixelFormat(frame.format), frame.width, frame.height,
                                            AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler)
            return picture;
        m_rgb.resize(LivePictureSize::rgbBytes(frame.width, frame.height));
        uint8_t* const planes[4] = {m_rgb.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {frame.width * 3, 0, 0, 0};
        if (sws_scale(m_scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) !=
            frame.height)
            return picture;
        picture.rgb = m_rgb.data();
        picture.width = frame.width;
        picture.height = frame.height;
        return picture;
    }

private:
    Ffmpeg::Scaler m_scaler;
    std::vector<unsigned char> m_rgb;
    bool m_refusalLogged = false;
};

} // namespace

LiveStream::LiveStream(QByteArray address, Sink sink, const Clock& clock)
    : m_address(std::move(address)), m_sink(std::move(sink)), m_clock(clock), m_watchdog(clock)
{
    setUpLibrary();
}

LiveStream::~LiveStream()
{
    stop();
}

bool LiveStream::start()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_abort || m_thread.joinable())
        return false;
    m_thread = std::thread(&LiveStream::run, this);
    m_changed.wait(lock, [this] { return m_firstOpen != FirstOpen::Pending; });
    return m_firstOpen == FirstOpen::Opened;
}

void LiveStream::stop()
{
    std::lock_guard<std::mutex> stopping(m_stopMutex);
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_abort = true;
        thread = std::move(m_thread);
    }
    m_changed.notify_all();
    if (thread.joinable())
        thread.join();
}

int LiveStream::interrupted(void* self)
{
    const auto* stream = static_cast<const LiveStream*>(self);
    return stream->m_abort.load() || stream->m_watchdog.stalled() ? 1 : 0;
}

void LiveStream::reportFirstOpen(bool opened)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_firstOpen != FirstOpen::Pending)
            return;
        m_firstOpen = opened ? FirstOpen::Opened : FirstOpen::Failed;
    }
    m_changed.notify_all();
}

void LiveStream::run()
{
    bool first = true;
    while (!m_abort) {
        const Outcome outcome = playOnce();
        if (first && outcome == Outcome::OpenFailed)
            break;
        first = false;
        if (!waitBackoff(m_watchdog.nextBackoffMs()))
            break;
        ++m_reopens;
    }
    reportFirstOpen(false);
}

bool LiveStream::waitBackoff(qint64 ms)
{
    const qint64 due = m_clock.nowMs() + ms;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_abort && m_clock.nowMs() < due)
        m_changed.wait_for(lock, kBackoffPoll);
    return !m_abort;
}

LiveStream::Outcome LiveStream::playOnce()
{
    m_watchdog.opening();
    Ffmpeg::Input input(avformat_alloc_context());
    if (!input)
        return Outcome::OpenFailed;
    input->interrupt_callback = AVIOInterruptCB{&LiveStream::interrupted, this};
    Ffmpeg::Options options;
    // Interleaved in the RTSP connection (no UDP ports to lose packets on), nothing probed or buffered
    // before the first picture, and no waiting for reordered packets.
    options.set("rtsp_transport", "tcp");
    options.set("fflags", "nobuffer");
    options.set("probesize", "32");
    options.set("analyzeduration", "0");
    options.set("max_delay", "0");
    AVFormatContext* opening = input.release();
    // On failure FFmpeg frees the context itself.
    if (avformat_open_input(&opening, m_address.constData(), nullptr, options.get()) < 0)
        return Outcome::OpenFailed;
    input.reset(opening);

    const int videoIndex = videoStreamOf(*input);
    if (videoIndex < 0)
        return Outcome::OpenFailed;
    const AVStream* video = input->streams[videoIndex];
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (int(i) != videoIndex)
            input->streams[i]->discard = AVDISCARD_ALL;
    Ffmpeg::Codec codec = openDecoder(*video->codecpar);
    Ffmpeg::Packet packet(av_packet_alloc());
    Ffmpeg::Frame frame(av_frame_alloc());
    if (!codec || !packet || !frame)
        return Outcome::OpenFailed;
    reportFirstOpen(true);

    RgbConverter converter;
    qint64 arrivalUs = -1;
    while (!m_abort && av_read_frame(input.get(), packet.get()) >= 0) {
        arrivalUs = av_gettime();
        // A packet the decoder refuses (damaged data) costs that picture only.
        if (packet->stream_index == videoIndex)
            avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        while (!m_abort && avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            if (frame->flags & AV_FRAME_FLAG_CORRUPT) {
                av_frame_unref(frame.get());
                continue;
            }
            LivePicture picture = converter.convert(*frame);
            const int64_t time = frame->best_effort_timestamp;
            av_frame_unref(frame.get());
            if (!picture.rgb)
                continue;
            if (time != AV_NOPTS_VALUE) {
                picture.streamTime = av_rescale_q(time, video->time_base, AVRational{1, 90000});
                if (input->start_time_realtime != AV_NOPTS_VALUE)
                    picture.captureUs = input->start_time_realtime +
                                        av_rescale_q(time, video->time_base, AVRational{1, AV_TIME_BASE});
            }
            picture.arrivalUs = arrivalUs;
            m_watchdog.picture();
            m_sink(picture);
        }
    }
    return Outcome::Ended;
}
