#pragma once

#include <memory>

class ZVRBook;
class ZVRLatestBookView;

// The owner of the head row's covers (the head row itself).
class ZVRLatestBookViewDelegate {
public:
    virtual ~ZVRLatestBookViewDelegate() = default;
    virtual void latestBookViewDidTaped(ZVRLatestBookView *view,
                                        const std::shared_ptr<ZVRBook> &book) = 0;
};
