#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ZVRBookOnScreen;

// The trial bar of the open book, for its reading session: whether it shows (a trial copy) and
// what its button does, by what the bar offers now (ZVRTrialBar): asks whether to take the whole
// book, does nothing while the full copy downloads, or, once it is downloaded, has the hub open
// it as the reader leaves the trial; a refused purchase is asked about again. It reads the book
// on screen (`shown`), puts its question through `ask` and leaves the reading screen through
// `leave`. Main thread only.
class ZVRReadingTrial : public QObject {
    Q_OBJECT
public:
    // A question with a cancel button (index 0) and an OK button (index 1); `answer` gets the
    // index of the button pressed.
    using Ask = std::function<void(const QString &message, const QString &cancel, const QString &ok,
                                   std::function<void(int)> answer)>;

    ZVRReadingTrial(const ZVRBookOnScreen &shown, Ask ask, std::function<void()> leave,
                    QObject *parent = nullptr);
    ~ZVRReadingTrial() override;

    // The bar shows over a trial copy.
    bool barVisible() const;
    // The bar's button.
    void pressed();
    // Asks whether to take the whole book; yes leaves for the full copy.
    void buyOrDownload();
    // The hub is asked for the trial's full copy ("buyOrDownloadOfficialBook") as the reader
    // leaves the trial.
    void leaveForTheFullCopy();

private:
    const ZVRBookOnScreen &m_shown;
    Ask m_ask;
    std::function<void()> m_leave;
};
