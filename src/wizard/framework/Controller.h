#pragma once
// The wizard's controller: the state that the steps share (which step comes next, what
// earlier steps learned, the registration parameters) and the steps' way to the window.
#include "wizard/framework/ParamPage.h"
#include "wizard/registration/RegParams.h"

#include <QPointer>
#include <QString>

namespace wizard {
class TfmMain;
}

class TController {
public:
    TPageClass NextPageClass; // the step to show after "Далее >"
    TParamPage* CurrentPage = nullptr; // the step shown now (set by the window)
    bool IsOFDSettingMode = false; // the job is the OFD link setup
    QString IP; // static address typed on the Ethernet or RNDIS step
    bool DHCP = false; // the Ethernet step chose DHCP
    int TCPPort = 0; // port typed on the Ethernet or RNDIS step
    QString KKTName; // model name of the found register
    QString KKTSN; // serial number of the found register
    bool Yur = false; // the user is a legal entity (10-digit INN)
    bool IsRNDIS = false; // the OFD link type is RNDIS
    int NetType = 0; // OFD link type: 0 Ethernet, 1 Wi-Fi, 2 RNDIS
    bool IsComConnection = false; // the register is connected by a serial port
    TRegParams RegParams;
    bool X5Mode = false; // the X5 profile is on

    // Act as "Далее >" (when that button is enabled) and as the home button.
    void Next();
    void Home();
    void EnableNext(bool value);
    void EnablePrev(bool value);
    void EnableHome(bool value);
    void EnableSettings(bool value);
    // The first step of the window's list whose class is pageClass or derives from it.
    TParamPage* FindPageByClass(const TPageClass& pageClass) const;
    void ClearRegParams() { RegParams.ClearRegParams(); }

    // The window that the controller forwards to (set by the window while it exists).
    void SetMainWindow(wizard::TfmMain* window);
    wizard::TfmMain* MainWindow() const;

private:
    QPointer<wizard::TfmMain> FMainWindow;
};

// The process-wide controller, created on first use and never freed.
TController& Controller();
