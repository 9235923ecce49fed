#pragma once
// The page "Операционные регистры": all 256 operation registers, with the three pairs of
// 16-bit registers that hold one 32-bit count shown with their total.
#include "pages/device/RegisterListPage.h"

class TfmWorkTotalizer : public TRegisterListPage {
    Q_OBJECT
public:
    explicit TfmWorkTotalizer(QWidget* parent = nullptr);

private:
    void btnReadAllClick();
};
