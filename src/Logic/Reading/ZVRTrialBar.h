#pragma once

#include <QString>

#include <memory>

class ZVRBook;

// What the reading screen's trial bar says and what its button does, by what this device holds
// of the book's full copy (read afresh each time: a download may end while the trial is read):
// - nothing paid: "当前为试读，购买本书只需" / "点击获取"; the press asks "确认下载全书吗？" and
//   the hub buys or takes the full copy;
// - paid here (a receipt kept), or a full copy whose download was paused or failed:
//   "当前为试读，全书已购买" / "下载"; the same question, and the hub fetches it, never paying
//   again;
// - a full copy waiting or downloading: "当前为试读，全书已购买" / "下载中"; no press (the button
//   shows disabled);
// - a full copy downloaded: "当前为试读，全书已下载" / "阅读全书"; nothing is asked, the reader
//   leaves the trial and the hub opens the full copy;
// - paid here but the web service refused the receipt (no full copy under way):
//   "当前为试读，全书购买未通过验证" / "重新验证"; the press asks the web service again, once,
//   and the reader stays (a receipt kept without an order is asked by the full copy's download;
//   when the device holds no full copy the reader leaves and the hub fetches it).
// - paid here and the book withdrawn by the web service: "当前为试读，全书已下架" / "已下架";
//   no press.
// So a press always leads somewhere, or is not offered.
struct ZVRTrialBar {
    enum class Press {
        AskToFetch,   // the question, then "buyOrDownloadOfficialBook" and leaving
        None,         // the button does nothing (a download under way)
        ReadFullCopy, // "buyOrDownloadOfficialBook" and leaving, without a question
        AskAgain,     // the purchase manager verifies the refused purchase again
    };

    QString text;
    QString button;
    Press press = Press::AskToFetch;

    bool enabled() const { return press != Press::None; }

    static ZVRTrialBar forTrial(const ZVRBook &trial);
    // The offer of a trial whose full copy is neither paid nor on the device.
    static ZVRTrialBar offer();
    // The stored full copy of a server book that has a download state, or none.
    static std::shared_ptr<ZVRBook> storedFullCopy(qint64 bookServerId);
    // Whether a download state is a full copy that can be read (downloaded, or unpacked).
    static bool isReadable(int downloadState);
};
