/*
 * Keeps the latest stream picture in one buffer behind a mutex, so the stream thread's take and
 * the painter's read never overlap.
 */
#include "PreviewPicture.h"

#include <cstring>

bool PreviewPicture::take(const unsigned char* data, int width, int height)
{
    if (!data || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    // In size_t: 8192 * 8192 * 3 does not fit an int.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3u;
    QMutexLocker lock(&m_mutex);
    // A 1920 x 1080 picture takes 6,220,800 bytes. The buffer is replaced, and allocations
    // counted, only when the size changes or after clear.
    if (!m_buffer || width != m_width || height != m_height) {
        m_buffer = std::make_unique<unsigned char[]>(bytes);
        m_bytes = bytes;
        m_width = width;
        m_height = height;
        ++m_allocations;
    }
    std::memcpy(m_buffer.get(), data, m_bytes);
    return true;
}

void PreviewPicture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_buffer.reset();
    m_bytes = 0;
    m_width = 0;
    m_height = 0;
}

bool PreviewPicture::isEmpty() const
{
    QMutexLocker lock(&m_mutex);
    return !m_buffer;
}

int PreviewPicture::allocations() const
{
    QMutexLocker lock(&m_mutex);
    return m_allocations;
}
