#pragma once

// The order in which the program goes down when it quits. The application delegate runs it when
// the program quits (the window's close button, the quit shortcut and the termination signals
// all end the event loop), before QApplication goes and while events can still be delivered:
//
//   1. the screens, with the pages of their web views: the reader writes its place and ends
//      its reading-time span first (ZVRAppDelegate::applicationWillTerminate), then the window
//      goes with every screen, and the off-screen views handed to deleteLater() follow
//      (deleteDeferred), so no web page outlives its profile;
//   2. the jobs and sessions that outlive screens (downloads, uploads, purchases, the sharing
//      kit), which cancel their requests;
//   3. the services and single instances, each before those it uses: the payment queue after
//      the purchase manager, the picture cache and the keychain before the HTTP client, the
//      notification centre once nobody is left to observe, the user defaults written last;
//   4. the store, then the database connection.
//
// No single instance whose destructor observes or uses another is left to the exit handlers:
// each is released here in its place. The test environment (tests/support) uses the same order
// between test cases.
class ZVRShutdown {
public:
    // Steps 2 to 4. Safe to repeat; whatever is used later is made afresh.
    static void releaseSharedInstances();
    // Deletes what was handed to deleteLater(), also once the event loop has ended.
    static void deleteDeferred();
};
