#pragma once

#include <QByteArray>

namespace JsonText {

// Whether a member name appears twice in one object, or is written with escapes (which hide repeats
// from this check). Such texts are refused before Qt's JSON reader sees them: it loses memory over
// repeated names.
bool hasAmbiguousNames(const QByteArray& json);

} // namespace JsonText
