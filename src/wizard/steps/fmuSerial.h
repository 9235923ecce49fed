#pragma once
// "Введите заводской номер": writes the register's serial number once, when it has none.
#include "wizard/framework/ParamPage.h"

class QLabel;
class QLineEdit;

class TfmEnterSerial : public TParamPage {
    Q_OBJECT
public:
    explicit TfmEnterSerial(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edtSerial;
    QLabel* lblSerialEntered;
};

// The serial of a scanned text: a scanner sends three fields separated by ";", the serial
// last; any other text is the serial itself.
QString ThirdField(const QString& text);
