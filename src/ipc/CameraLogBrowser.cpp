/*
 * Keeps one camera log open for browsing. load checks a new file before replacing the open log.
 * search and the paging buttons all end in show, which counts the filtered rows, reads one page at
 * the given offset and updates the paging state.
 */
#include "CameraLogBrowser.h"

bool CameraLogBrowser::load(const QString& path)
{
    // The file is first opened in a separate object, so the open log is not touched until the file
    // has proved to be a log.
    CameraLogDatabase fresh;
    if (!fresh.open(path)) {
        m_error = fresh.error();
        return false;
    }
    // The open file is read again only now that it proved to be a log.
    m_database.close();
    // If reopening fails after the old log was closed, the rows and paging are cleared so no stale
    // page is left on screen.
    if (!m_database.open(path)) {
        m_error = m_database.error();
        m_rows.clear();
        m_paging.cleared();
        return false;
    }
    m_searchActive = false;
    return show(0);
}

CameraLogQuery CameraLogBrowser::filter() const
{
    if (m_searchActive)
        return m_search;
    CameraLogQuery all;
    all.subType = 0;
    return all;
}

bool CameraLogBrowser::search(const CameraLogQuery& filter)
{
    m_search = filter;
    m_searchActive = true;
    return show(0);
}

bool CameraLogBrowser::next()
{
    // A negative offset from the paging means the button has nothing to do, and show is not
    // called.
    const int offset = m_paging.nextOffset();
    return offset >= 0 && show(offset);
}

bool CameraLogBrowser::previous()
{
    const int offset = m_paging.previousOffset();
    return offset >= 0 && show(offset);
}

bool CameraLogBrowser::go(const QString& typedPage)
{
    const int offset = m_paging.goOffset(typedPage);
    return offset >= 0 && show(offset);
}

bool CameraLogBrowser::show(int offset)
{
    m_rows.clear();
    CameraLogQuery query = filter();
    query.offset = offset;
    query.count = kCameraLogPageRows;
    // The row count is read before the page, so paging learns the total. If either read fails, the
    // page and paging are cleared and the database's error is kept.
    const qint64 rows = m_database.count(query);
    if (rows < 0 || !m_database.select(query, m_rows)) {
        m_error = m_database.error();
        m_rows.clear();
        m_paging.cleared();
        return false;
    }
    m_paging.shown(rows, offset);
    m_error.clear();
    return true;
}
