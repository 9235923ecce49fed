#pragma once
// The page "Авторизация": writes, rewrites and resets the register's 16-byte authorisation key.
#include "shell/Page.h"

class QLineEdit;
class TDriver;

class TfmAuthKey : public TPage {
    Q_OBJECT
public:
    explicit TfmAuthKey(QWidget* parent = nullptr);

private:
    // Sends the key with the method; on success the key leaves the page.
    void WriteKey(int (TDriver::*method)());
    void btnResetAuthKeyClick();

    QLineEdit* edtAuthKey;
};
