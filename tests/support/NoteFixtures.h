#pragma once

#include "Models/ZVRNote.h"

#include <memory>

namespace zvrtest {

// A note within one paragraph, over [start, end) of its text.
inline std::shared_ptr<ZVRNote> paragraphNote(int id, qint64 paragraph, int start, int end) {
    auto n = std::make_shared<ZVRNote>();
    n->noteID = id;
    n->startParagraphId = paragraph;
    n->endParagraphId = paragraph;
    n->startOffset = start;
    n->endOffset = end;
    return n;
}

} // namespace zvrtest
