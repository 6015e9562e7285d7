#pragma once

// A store tab's screen whose content comes from the web service. What a failure left missing
// is asked again whenever a person comes back to it: when the tab is shown again, and when its
// button is touched while it is already the tab shown (after the failure's message, with the
// service answering again).
class ALTabScreen {
public:
    virtual ~ALTabScreen() = default;
    // Asks again for what never came; nothing when all is there or on its way.
    virtual void loadWhatIsMissing() = 0;
};
