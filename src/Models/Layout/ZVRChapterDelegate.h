#pragma once

#include <QtGlobal>

#include <memory>

class ZVRChapter;

// Told when a chapter layout has ended: measured (chapterDidFinishLoad) or failed
// (chapterDidFailLoad). Exactly one of the two comes for each layout that is not replaced by a
// newer one first.
class ZVRChapterDelegate {
public:
    virtual ~ZVRChapterDelegate() = default;
    // The layout is measured: the chapter has at least one page.
    virtual void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) = 0;
    // The layout failed: the page did not load, the load and measuring did not end within
    // ZVRLayoutEngine::kLayoutTimeoutMs, or the page measured no page at all. The chapter then
    // has no pages, no paragraphs and no page-end map, and layoutError() tells why. The default
    // does nothing.
    virtual void chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &chapter) { (void)chapter; }
};
