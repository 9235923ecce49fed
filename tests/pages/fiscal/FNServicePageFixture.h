#pragma once
// One page of the group "ФН сервис" on the emulated register, with the helpers of the fiscal
// storage pages' fixture.
#include "FiscalPageFixture.h"

template <typename TPageClass> class TFNServicePageTest : public TFiscalPagesTest {
protected:
    TFNServicePageTest()
    {
        page.show();
        clearJournal();
    }
    static TEmuScripts& scripts() { return EmuWorld().scripts(); }

    TPageClass page;
};
