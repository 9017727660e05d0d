/*
 * Writes and reads comma-separated text. Outgoing cells are neutralised against formulas, quoted
 * where needed and joined into CR LF lines. parse walks the text one character at a time through a
 * small state machine, collecting fields into rows. It remembers the physical line on which each
 * row starts, so rows and errors can be reported by line.
 */
#include "base/CsvText.h"

namespace CsvText {

QString neutralised(const QString& text)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // A lone sign or "@" is no formula (the tables use "-" for "none"), so it stays as it is.
    if (text.size() > 1 && kFormulaStarts.contains(text.at(0)))
        return QLatin1Char('\'') + text;
    return text;
}

QString field(const QString& rawText)
{
    // Neutralising comes first, so the added quote ends up inside the quotes: =a,b is written as
    // "'=a,b".
    QString text = neutralised(rawText);
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                             text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString line(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& text : fields)
        quoted.append(field(text));
    return quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
}

Table parse(const QString& text)
{
    Table table;
    QStringList row;
    QString current;
    bool inQuotes = false;
    bool afterQuote = false; // a quoted field just closed: only a separator or line end may follow
    // A row of only spaces counts as blank and is dropped, while a comma alone makes the row real:
    // ",," gives three empty fields.
    bool rowHasContent = false;
    int lineNumber = 1;
    // The line on which the current row began; it differs from lineNumber once a quoted field has
    // spanned line breaks.
    int rowLine = 1;

    auto endField = [&] {
        row.append(current);
        current.clear();
        afterQuote = false;
    };
    auto endRow = [&] {
        endField();
        if (rowHasContent) {
            table.rows.append(row);
            table.lineNumbers.append(rowLine);
        }
        row.clear();
        rowHasContent = false;
    };

    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted field is one literal quote; the second one is
                // skipped.
                if (i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                    current.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
            } else {
                // Line breaks inside quotes are kept in the field but still counted, CR LF only
                // once, so later rows report their true line.
                if (c == QLatin1Char('\n') ||
                    (c == QLatin1Char('\r') && (i + 1 >= size || text.at(i + 1) != QLatin1Char('\n'))))
                    ++lineNumber;
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            endField();
            rowHasContent = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is one line end; the LF is consumed here so it does not close an extra empty
            // row.
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            ++lineNumber;
            rowLine = lineNumber;
        } else if (afterQuote) {
            table.error = QStringLiteral("unexpected text after a closing quote");
            table.errorLine = lineNumber;
            return table;
        } else if (c == QLatin1Char('"') && current.isEmpty()) {
            inQuotes = true;
            rowHasContent = true;
        } else {
            current.append(c);
            if (!c.isSpace())
                rowHasContent = true;
        }
    }
    if (inQuotes) {
        table.error = QStringLiteral("a quoted field is not closed");
        table.errorLine = rowLine;
        return table;
    }
    // Closes the last row when the text does not end with a line break; after a final line break
    // the row is empty and is dropped.
    endRow();
    return table;
}

} // namespace CsvText
