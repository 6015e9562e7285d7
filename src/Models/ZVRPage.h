#pragma once

#include <QString>

#include <memory>

// One screen page of a laid-out chapter.
class ZVRPage {
public:
    int pageId = 0;        // index within the chapter, from 0
    int chapterId = 0;     // index of the chapter in the spine
    float pageOffset = 0;  // horizontal offset: page index x view width
    float pageOffsetH = 0; // vertical offset: page index x view height
    QString pageUrl;       // path of the chapter's page file
    QString baseURL;       // folder the chapter's relative links resolve against

    std::shared_ptr<ZVRPage> copy() const { return std::make_shared<ZVRPage>(*this); }
};
