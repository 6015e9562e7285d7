#pragma once

#include <QtGlobal>

#include <memory>

class ZVRChapter;

// Told when a chapter layout has been measured.
class ZVRChapterDelegate {
public:
    virtual ~ZVRChapterDelegate() = default;
    virtual void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) = 0;
    // The layout failed or never finished: the chapter has no pages.
    virtual void chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &chapter) {
        Q_UNUSED(chapter);
    }
};
