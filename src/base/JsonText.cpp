/*
 * Screens JSON text with a byte scan for repeated or escaped member names. Only texts that pass
 * that scan are handed to QJsonDocument, and only a top-level object is accepted.
 */
#include "base/JsonText.h"

#include <QJsonDocument>
#include <QSet>
#include <QVector>

bool JsonText::hasAmbiguousNames(const QByteArray& json)
{
    struct Container
    {
        bool object;
        bool expectingName;
        QSet<QByteArray> names;
    };
    // One entry per open object or array. expectingName is true right after '{' or a ',' inside an
    // object, so only the first string in that position counts as a name and string values are
    // passed over.
    QVector<Container> open;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            open.append(Container{c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !open.isEmpty()) {
            open.removeLast();
        } else if (c == ',' && !open.isEmpty()) {
            open.last().expectingName = open.last().object;
        } else if (c == '"') {
            const int start = i + 1;
            bool escaped = false;
            // A backslash skips the next byte, so \" does not end the string, and any escape makes
            // the name ambiguous; an unclosed string runs to the end of the text.
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\') {
                    escaped = true;
                    ++i;
                }
            }
            if (open.isEmpty() || !open.last().expectingName)
                continue;
            const QByteArray name = json.mid(start, i - start);
            // For example {"a":1,"a":2} is refused at the second "a", while names in different
            // objects, as in {"a":{"a":1}}, are never compared.
            if (escaped || open.last().names.contains(name))
                return true;
            open.last().names.insert(name);
            open.last().expectingName = false;
        }
    }
    return false;
}

bool JsonText::parseObject(const QByteArray& json, QJsonObject& object)
{
    if (hasAmbiguousNames(json))
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    object = document.object();
    return true;
}
