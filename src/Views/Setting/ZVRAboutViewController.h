#pragma once

#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>

// The about screen ("关 于"): the program's version from the configuration
// ("CFBundleShortVersionString").
class ZVRAboutViewController : public platform::ui::ViewController {
    Q_OBJECT
public:
    explicit ZVRAboutViewController(QObject *parent = nullptr);

    platform::ui::Label *versionlabel() const { return m_versionlabel; }
    void backview();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QPointer<platform::ui::Label> m_versionlabel;
};
