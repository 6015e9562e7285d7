#pragma once

#include <QtGlobal>

// Header of a stored pagination of one edition at one font size.
class ZVRParseBook {
public:
    int parseId = 0;
    qint64 bookId = 0; // local id
    int epubEdition = 0;
    float fontSize = 0.0f;
    int isSaveFinished = 0; // 1 once all pages are stored
};
