#pragma once

#include "ipc/preview/LivePreview.h"
#include "ipc/preview/PreviewPicture.h"

#include <QPointer>
#include <QWidget>
#include <atomic>

class QBoxLayout;

// Shows the pictures of a live stream. Pictures arrive on the stream's thread and are copied under the
// picture's lock; painting happens on the GUI thread only, and however fast pictures come, at most one
// repaint request is waiting at a time. A double click shows the picture full screen and back.
class VideoWidget final : public QWidget, public PreviewPictureSink
{
    Q_OBJECT

public:
    explicit VideoWidget(QWidget* parent = nullptr);
    ~VideoWidget() override;

    // Takes a picture (any thread).
    void showPicture(const unsigned char* data, int width, int height) override;
    void clearPicture() override;
    void setPlaying(bool playing) override;

    bool isPlaying() const { return m_playing; }
    bool isFullScreenView() const { return m_fullScreen; }
    void switchFullScreen();
    const PreviewPicture& picture() const { return m_picture; }
    // The rectangle the idle image is drawn into.
    QRect backgroundRect() const;

signals:
    // A picture is waiting to be painted (raised once until it is).
    void sig_display();
    void fullScreenChanged(bool isFull);

public slots:
    void slot_display();
    void restore();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PreviewPicture m_picture;
    std::atomic_bool m_playing{false};
    std::atomic_bool m_displayPending{false};
    bool m_fullScreen = false;
    QPointer<QWidget> m_home; // where the widget sits outside full screen
    QPointer<QBoxLayout> m_homeLayout;
    int m_homeIndex = -1;
};
