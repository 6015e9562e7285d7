#pragma once

#include <QString>

// Cuts of a text at a length. Lengths count UTF-16 code units, as everywhere in the reader; a
// cut never splits a surrogate pair (a character outside the basic plane is kept whole or left
// out whole).
namespace ZVRTextCut {

// The first `length` units of `text`, one fewer when unit `length` would be the second half of a
// pair. The whole text when it is not longer.
QString left(const QString &text, qsizetype length);

// Whether the text is cut between the two halves of a surrogate pair at `position`.
bool splitsPair(const QString &text, qsizetype position);

} // namespace ZVRTextCut
