#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <cstddef>
#include <memory>

// The last picture of a live stream: written by the stream's thread, read by the painter. The buffer
// is kept while pictures keep their size and replaced only when the size changes.
class PreviewPicture
{
public:
    // Largest width or height taken: a bigger size is a broken or hostile stream, not a camera.
    static constexpr int kMaxSide = 8192;

    // Copies an RGB24 picture (3 bytes a pixel, rows without padding). A size <= 0 or above kMaxSide
    // on either side is refused (false) and the kept picture stays.
    bool take(const unsigned char* data, int width, int height);
    // Forgets the picture (the buffer goes too).
    void clear();

    // Calls read(data, width, height, bytesPerLine) under the lock; data is null when there is no picture.
    template <typename Reader> void read(Reader&& reader) const
    {
        QMutexLocker lock(&m_mutex);
        reader(static_cast<const unsigned char*>(m_buffer.get()), m_width, m_height, m_width * 3);
    }

    bool isEmpty() const;
    // How often a buffer was allocated: pictures of one size share one buffer.
    int allocations() const;

private:
    mutable QMutex m_mutex;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_bytes = 0;
    int m_width = 0;
    int m_height = 0;
    int m_allocations = 0;
};
