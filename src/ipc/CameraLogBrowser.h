#pragma once

#include "CameraLogDatabase.h"
#include "CameraLogPaging.h"

#include <QVector>

// The log of one camera as the log page browses it: the open database, the filter in force and the
// page shown. A failed load leaves the previous log, filter and page as they were.
class CameraLogBrowser
{
public:
    // Opens a freshly downloaded log and shows its first page unfiltered; false with error() set
    // when the file cannot serve as a log, keeping what was shown before.
    bool load(const QString& path);
    bool isLoaded() const { return m_database.isOpen(); }

    // Sets the filter and shows its first page.
    bool search(const CameraLogQuery& filter);
    // The paging buttons; false when the button does nothing or the read failed.
    bool next();
    bool previous();
    bool go(const QString& typedPage);

    const QVector<CameraLogRow>& rows() const { return m_rows; }
    const CameraLogPaging& paging() const { return m_paging; }
    // The filter of the pages shown: the search's when one is active, else the whole log.
    CameraLogQuery filter() const;
    bool searchActive() const { return m_searchActive; }
    QString error() const { return m_error; }
    CameraLogDatabase& database() { return m_database; }

private:
    bool show(int offset);

    CameraLogDatabase m_database;
    CameraLogPaging m_paging;
    QVector<CameraLogRow> m_rows;
    CameraLogQuery m_search;
    bool m_searchActive = false;
    QString m_error;
};
