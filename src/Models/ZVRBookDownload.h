#pragma once

#include <QString>

#include <memory>

// A book's download record: state (1 waiting, 2 downloading, 3 paused, 4 downloaded, 7 failed;
// 0 while the record has not been saved), MB received (or the total once finished) and the
// row's creation time as text.
class ZVRBookDownload {
public:
    int downloadState = 0;
    double downloadSize = 0.0;
    QString downloadTime;

    std::shared_ptr<ZVRBookDownload> copy() const {
        return std::make_shared<ZVRBookDownload>(*this);
    }
};
