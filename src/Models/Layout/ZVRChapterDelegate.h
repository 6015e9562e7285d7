#pragma once

#include <memory>

class ZVRChapter;

// Told when a chapter layout has been measured.
class ZVRChapterDelegate {
public:
    virtual ~ZVRChapterDelegate() = default;
    virtual void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) = 0;
};
