/*
 * Shows live-stream pictures in a widget. showPicture runs on the stream's thread: it hands the
 * bytes to the PreviewPicture buffer and raises sig_display at most once, until slot_display
 * clears the flag on the GUI thread and schedules a repaint. paintEvent draws the buffered picture
 * while playing; otherwise it fills the widget and renders an SVG background chosen by build mode
 * and full-screen state. switchFullScreen moves the widget into a frameless top-level window and
 * back into its old layout slot.
 */
#include "VideoWidget.h"

#include "base/AppConfig.h"

#include <QBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace {

const QColor kIdleColour(45, 45, 45);
const QSize kNormalBackground(450, 230);
const QSize kFullBackground(1920, 1080);

bool neutralBuild()
{
    // Compile modes 1 and 3 pick the neutral idle backgrounds; any other mode picks the regular
    // ones.
    const int mode = AppConfig::current().compileMode;
    return mode == 1 || mode == 3;
}

} // namespace

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoWidget"));
    // Every path in paintEvent covers the whole rect(), either with the picture or with the fill,
    // so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 180);
    // Focus is needed so that Escape reaches keyPressEvent in full screen.
    setFocusPolicy(Qt::StrongFocus);
    // The signal is emitted on the stream's thread; queuing runs the slot on the widget's thread,
    // where update() may be called.
    connect(this, &VideoWidget::sig_display, this, &VideoWidget::slot_display, Qt::QueuedConnection);
}

VideoWidget::~VideoWidget() = default;

void VideoWidget::showPicture(const unsigned char* data, int width, int height)
{
    // A picture the buffer refuses raises no repaint request.
    if (!m_picture.take(data, width, height))
        return;
    // One repaint request at a time: pictures that come faster than the screen paints replace each
    // other in the buffer instead of queueing up.
    if (!m_displayPending.exchange(true))
        emit sig_display();
}

void VideoWidget::slot_display()
{
    // The flag is cleared before the repaint, so a picture arriving after this raises a new
    // request; the paint reads whatever the buffer holds by then.
    m_displayPending = false;
    update();
}

void VideoWidget::clearPicture()
{
    m_picture.clear();
    update();
}

void VideoWidget::setPlaying(bool playing)
{
    m_playing = playing;
    update();
}

void VideoWidget::restore()
{
    clearPicture();
}

QRect VideoWidget::backgroundRect() const
{
    // For a normal view, the 450×230 box is centred: an 800×400 widget has centre (399, 199),
    // which puts the box's top-left at (175, 85).
    QRect area(QPoint(0, 0), m_fullScreen ? kFullBackground : kNormalBackground);
    if (!m_fullScreen)
        area.moveCenter(rect().center());
    return area;
}

void VideoWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    bool painted = false;
    if (m_playing) {
        // A null data pointer leaves painted false, so the idle background is drawn instead.
        m_picture.read([&](const unsigned char* data, int width, int height, int bytesPerLine) {
            if (!data)
                return;
            // The rows have no padding: without the explicit line length QImage would expect rows
            // aligned to 4 bytes and read past the end of the buffer (a width of 1366 for instance).
            const QImage image(data, width, height, bytesPerLine, QImage::Format_RGB888);
            // The picture is stretched to the whole widget, whatever its aspect ratio.
            painter.drawImage(rect(), image);
            painted = true;
        });
    }
    if (painted)
        return;
    painter.fillRect(rect(), kIdleColour);
    const bool neutral = neutralBuild();
    const QString name = m_fullScreen ? (neutral ? QStringLiteral(":/IpcAndNvr/fullscreenbg_neutral")
                                                 : QStringLiteral(":/IpcAndNvr/videoFullscreenbg"))
                                      : (neutral ? QStringLiteral(":/IpcAndNvr/videoBg_neutral")
                                                 : QStringLiteral(":/IpcAndNvr/videoBackground"));
    // If the resource cannot be loaded, only the fill colour shows.
    QSvgRenderer renderer(name);
    if (renderer.isValid())
        renderer.render(&painter, m_fullScreen ? QRectF(rect()) : QRectF(backgroundRect()));
}

void VideoWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    switchFullScreen();
    event->accept();
}

void VideoWidget::keyPressEvent(QKeyEvent* event)
{
    if (m_fullScreen && event->key() == Qt::Key_Escape) {
        switchFullScreen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VideoWidget::switchFullScreen()
{
    if (!m_fullScreen) {
        // The parent, its box layout and the widget's index in it are saved before reparenting, so
        // the widget can return to the same slot.
        m_home = parentWidget();
        m_homeLayout = m_home ? qobject_cast<QBoxLayout*>(m_home->layout()) : nullptr;
        m_homeIndex = m_homeLayout ? m_homeLayout->indexOf(this) : -1;
        m_fullScreen = true;
        setParent(nullptr);
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        showFullScreen();
    } else {
        m_fullScreen = false;
        // The flags become Qt::Widget again before reparenting, so the widget turns back into a
        // child. An index of -1 means no box layout held it, and it is not reinserted.
        setWindowFlags(Qt::Widget);
        setParent(m_home);
        if (m_homeLayout && m_homeIndex >= 0)
            m_homeLayout->insertWidget(m_homeIndex, this, 1);
        show();
    }
    update();
    emit fullScreenChanged(m_fullScreen);
}
