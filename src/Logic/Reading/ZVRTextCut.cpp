/*
 * Cuts text at a UTF-16 length, moving the cut one unit back when it would fall between the halves
 * of a surrogate pair.
 */
#include "Logic/Reading/ZVRTextCut.h"

namespace ZVRTextCut {

bool splitsPair(const QString &text, qsizetype position) {
    return position > 0 && position < text.size() && text.at(position).isLowSurrogate() &&
           text.at(position - 1).isHighSurrogate();
}

QString left(const QString &text, qsizetype length) {
    if (length <= 0)
        return QString();
    if (text.size() <= length)
        return text;
    return text.left(splitsPair(text, length) ? length - 1 : length);
}

} // namespace ZVRTextCut
