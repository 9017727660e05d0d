/*
 * Holds the helpers that the recorder commands share. NamedAdapterTable narrows the system's
 * adapter table to the names given on the command line. reportBatch turns the per-recorder lines
 * of a batch into either plain output or one JSON document, and it turns them into the exit code.
 */
#include "CliRecorders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

bool NamedAdapterTable::read(QVector<ZvspAdapterTableEntry>& entries) const
{
    // When the system read fails, nothing is filtered and the failure is passed on.
    if (!ZvspAdapterTable::system().read(entries))
        return false;
    // An empty name list keeps every adapter; otherwise only entries whose UTF-8 name exactly
    // matches a given name survive (case-sensitive).
    if (!m_names.isEmpty())
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ZvspAdapterTableEntry& e) {
                                         return !m_names.contains(QString::fromUtf8(e.name));
                                     }),
                      entries.end());
    return true;
}

int reportBatch(const QList<NvrBatchLine>& lines, int expected, CliContext& context)
{
    QJsonArray results;
    int failed = 0;
    for (const NvrBatchLine& line : lines) {
        // The failures are counted while the JSON rows are built, so a single pass serves both
        // output forms.
        failed += line.failure ? 1 : 0;
        results.append(QJsonObject{{QStringLiteral("mac"), line.mac},
                                   {QStringLiteral("result"), line.result},
                                   {QStringLiteral("ok"), !line.failure},
                                   {QStringLiteral("message"), line.text}});
        // In JSON mode nothing is printed per line; everything goes into the single document
        // below.
        if (!context.json)
            (line.failure ? context.err : context.out) << line.text << '\n';
    }
    // Both conditions are needed: e.g. expected 3 with 2 lines that all succeeded still gives
    // CliFailed, because one recorder gave no line.
    const int code = failed == 0 && lines.size() == expected ? CliOk : CliFailed;
    // The summary comes from the last line only; with no lines it is empty, and text mode then
    // prints just a newline.
    const QString summary = lines.isEmpty() ? QString() : lines.constLast().summaryText;
    if (context.json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), code == CliOk},
                                                 {QStringLiteral("exitCode"), code},
                                                 {QStringLiteral("summary"), summary},
                                                 {QStringLiteral("results"), results}})
                           .toJson(QJsonDocument::Indented);
    else
        context.out << summary << '\n';
    return code;
}
