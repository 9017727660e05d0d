/*
 * Turns a row count and an offset into the current page and the page count, and each paging action
 * back into an offset in steps of kCameraLogPageRows. shown() or cleared() must follow every read
 * so that the offsets follow what is on screen; pages count from 1, and 0 means nothing is shown.
 */
#include "CameraLogPaging.h"

#include "CameraLogQuery.h"

#include <limits>

int CameraLogPaging::pageCountFor(qint64 rows)
{
    if (rows <= 0)
        return 0;
    // Ceiling division: 81 rows give (81 + 39) / 40 = 3 pages.
    const qint64 pages = (rows + kCameraLogPageRows - 1) / kCameraLogPageRows;
    // The cap keeps every page * 40 offset within int.
    return int(qMin<qint64>(pages, std::numeric_limits<int>::max() / kCameraLogPageRows));
}

void CameraLogPaging::shown(qint64 rows, int offset)
{
    m_count = pageCountFor(rows);
    // Offset 80 gives page 80 / 40 + 1 = 3; an offset past the last page is clamped to the last
    // page.
    m_current = m_count > 0 ? qMin(offset / kCameraLogPageRows + 1, m_count) : 0;
}

void CameraLogPaging::cleared()
{
    m_current = 0;
    m_count = 0;
}

QString CameraLogPaging::label() const
{
    return QStringLiteral("%1/%2").arg(m_current).arg(m_count);
}

int CameraLogPaging::nextOffset() const
{
    return m_current < m_count ? m_current * kCameraLogPageRows : -1;
}

int CameraLogPaging::previousOffset() const
{
    // From page 3 the previous page starts at (3 - 2) * 40 = 40; page 1 or none gives -1.
    return m_current > 1 ? (m_current - 2) * kCameraLogPageRows : -1;
}

int CameraLogPaging::goOffset(const QString& typed) const
{
    bool ok = false;
    const int page = typed.trimmed().toInt(&ok, 10);
    if (!ok || page < 1 || page > m_count)
        return -1;
    return (page - 1) * kCameraLogPageRows;
}
