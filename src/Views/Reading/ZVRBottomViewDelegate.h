#pragma once

// What the bottom bar asks of the reading screen.
class ZVRBottomViewDelegate {
public:
    virtual ~ZVRBottomViewDelegate() = default;
    // The bookmark button was pressed: true adds the bookmark of the page, false removes it.
    virtual void updateBookMarkState(bool state) = 0;
};
