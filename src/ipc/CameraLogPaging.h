#pragma once

#include <QString>

// Which page of a filtered log is shown and where the paging buttons lead.
class CameraLogPaging
{
public:
    // Pages needed for the rows, rounded up: 40 rows are one page, not two.
    static int pageCountFor(qint64 rows);

    // After counting and reading a page at this offset.
    void shown(qint64 rows, int offset);
    // After a count or read failed: nothing is shown.
    void cleared();

    int currentPage() const { return m_current; }
    int pageCount() const { return m_count; }
    // "cur/total" before the catalogue's "Page(s)".
    QString label() const;

    // The offset of the page the button leads to, or -1 when the button does nothing.
    int nextOffset() const;
    int previousOffset() const;
    // The typed page number, trimmed and decimal; -1 unless 1 <= page <= page count.
    int goOffset(const QString& typed) const;

private:
    int m_current = 0;
    int m_count = 0;
};
