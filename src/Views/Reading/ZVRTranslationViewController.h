#pragma once

#include "Views/Store/ZVRSubjectViewController.h"

// The twin of ZVRSubjectViewController: the same store web page, title bar, spinner and failure
// alert; the screen makes its web view itself.
class ZVRTranslationViewController : public ZVRSubjectViewController {
    Q_OBJECT
public:
    explicit ZVRTranslationViewController(QObject *parent = nullptr);
};
