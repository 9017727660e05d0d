#include "base/TerminalText.h"

namespace TerminalText {

QString printable(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        const bool lowControl = code < 0x20 || code == 0x7F;
        const bool highControl = code >= 0x80 && code <= 0x9F;
        if (!lowControl && !highControl) {
            shown += c;
            continue;
        }
        const QString hex = QString::number(code, 16).toUpper();
        shown += lowControl ? QStringLiteral("\\x") + hex.rightJustified(2, QLatin1Char('0'))
                            : QStringLiteral("\\u") + hex.rightJustified(4, QLatin1Char('0'));
    }
    return shown;
}

} // namespace TerminalText
