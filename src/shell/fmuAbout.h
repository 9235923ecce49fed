#pragma once
// The about box: the program's version and the driver's.
#include "shell/BaseForm.h"

class QLabel;
class QPushButton;

class TfmAbout : public TBaseForm {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);

    QLabel* lblTestVersion;
    QLabel* lblDriverVersion;
    QPushButton* btnOk;
};

// Shows the about box modally over the parent window and frees it.
void ShowAboutBox(QWidget* parentWnd);
