#pragma once

namespace platform {

// The phone screen the program's window stands for: 320 points wide, and a height that is a
// setting (568 by default; 480 is the other size in use). Everything that depends on the height
// (the reader's page height = screen height - 100) reads it from here.
//
// The height comes from the environment variable ZEVRIN_SCREEN_HEIGHT when set, else from the
// user default "screenHeight", else 568. Values outside 400..1400 points are ignored.
class Screen {
public:
    static constexpr int kWidth = 320;
    static constexpr int kDefaultHeight = 568;
    static constexpr int kReaderChrome = 100; // points above and below the reader's page

    static int width() { return kWidth; }
    static int height();
    // Height of one reader page: the screen height less 100 points.
    static int pageHeight() { return height() - kReaderChrome; }
    // Stores the height setting (user default "screenHeight").
    static void setHeight(int height);
};

} // namespace platform
