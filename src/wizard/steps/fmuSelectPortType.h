#pragma once
// "Выберите тип подключения к ККТ": a serial port search or a TCP connection, and the
// system administrator's password that the driver uses from here on.
#include "wizard/framework/ParamPage.h"

class QLabel;
class QLineEdit;
class QListWidget;

class TfmSelectPortType : public TParamPage {
    Q_OBJECT
public:
    explicit TfmSelectPortType(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QListWidget* listBox;
    QLabel* lblSysAdminPassword;
    QLineEdit* edtSysAdminPassword;
};
