#pragma once

#include <QString>

// One top-level element of a laid-out chapter and where it lies.
class ZVRParagraph {
public:
    int paragraphId = 0;               // numeric id of the element
    double paragraphStartOffset = 0.0; // top of the element in the laid-out chapter
    int paragraphStartPage = 0;
    float paragraphEndOffset = 0.0f; // bottom of the element
    int paragraphEndPage = 0;
    QString paragraphURL; // page-file path
    int langType = 0;     // 1 Chinese, 2 English
    QString paragString;  // text of the element
    int stringCount = 0;  // its length in UTF-16 units
};
