#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace JsonText {

// Whether a member name appears twice in one object, or is written with escapes (which hide repeats
// from this check). Such texts are refused before Qt's JSON reader sees them: it loses memory over
// repeated names.
bool hasAmbiguousNames(const QByteArray& json);

// Reads a JSON object from outside input: refused when it is not valid JSON, not an object, or has
// ambiguous names (see above). On refusal `object` is left alone.
bool parseObject(const QByteArray& json, QJsonObject& object);

} // namespace JsonText
