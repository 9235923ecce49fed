// The extended service page on the emulated register: every switch as it reaches the driver.
#include "ServicePageFixture.h"
#include "common/settings/ParamStore.h"
#include "emulator/families/emuRaw.h"
#include "emulator/families/emuTables.h"
#include "pages/service/fmuExtendedService.h"

#include <QComboBox>
#include <QSettings>

// Each test gets its own page, shown before any click, on the service-page fixture whose emulated
// register, journal and dialogs the tests read.
class TExtendedServicePage : public TServicePagesTest {
protected:
    TExtendedServicePage() { page.show(); }
    TfmExtendedService page;
};

namespace {
// Builds the journal a raw command must leave: binary conversion on, the given hex bytes as
// TransferBytes, then one ExchangeBytes answered with 0. For example, Raw("FE 04 00 00 00 00")
// gives "BinaryConversion=1; TransferBytes=FE 04 00 00 00 00; ExchangeBytes→0".
QString Raw(const char* bytes)
{
    return QStringLiteral("BinaryConversion=1; TransferBytes=%1; ExchangeBytes→0").arg(QLatin1String(bytes));
}
// Builds the journal a write to table 10, row 1 must leave. The field is read with GetFieldStruct,
// the password is set to 0 for WriteTable, and then it goes back to 30. Service(7, 1) puts
// FieldNumber=7 and ValueOfFieldInteger=1 into that text.
QString Service(int field, int value)
{
    return QStringLiteral("TableNumber=10; RowNumber=1; FieldNumber=%1; ValueOfFieldInteger=%2; GetFieldStruct→0; "
                          "Password=0; WriteTable→0; Password=30")
        .arg(field)
        .arg(value);
}
} // namespace

TEST_F(TExtendedServicePage, EverySwitchReachesTheRegister)
{
    // One row per button: the exact journal its click must leave and, for table writes, the value
    // that must then sit in table 10, row 1.
    struct Case {
        const char* button;
        QString journal;
        int field; // service table field written, 0 for raw commands
        int value;
    };
    // The cases run in order on one register, so the checks after the loop see the last effect of
    // each kind. The disable button follows the enable one, which is why ethernet100 must end
    // false, and btnSetDFU runs once, so dfuRequests is 1.
    const Case cases[] = {
        {"btnFormatSD", Raw("FE 04 00 00 00 00"), 0, 0},
        {"SetLastFDDate", Raw("FE E2 01 02 03 04"), 0, 0},
        {"btnEnable100Mbit", Raw("FE 0E 01 01 00 00"), 0, 0},
        {"btnDisable100Mbit", Raw("FE 0E 01 00 00 00"), 0, 0},
        {"btnSetNarrowTape", Service(7, 1), 7, 1},
        {"btnSetWideTape", Service(7, 0), 7, 0},
        {"btnSetFNTimeout2sec", Service(10, 2), 10, 2},
        {"btnSetFNTimeout30sec", Service(10, 30), 10, 30},
        {"btnDecreaseReceiptSensorSensitive", Service(11, 50), 11, 50},
        {"btnResetReceiptSensorSensitive", Service(11, 130), 11, 130},
        {"btnEnableWorkaroundBugFN", Service(14, 1), 14, 1},
        {"DisableWorkaroundBugFN", Service(14, 0), 14, 0},
        {"btnSetDFU", Raw("FE ED 00 00 00 00"), 0, 0},
    };
    for (const Case& c : cases) {
        // Clearing before each click makes the comparison cover exactly this button's calls rather
        // than everything sent since the test began.
        clearJournal();
        click(page, c.button);
        EXPECT_EQ(journal(), c.journal) << c.button;
        if (c.field) {
            // Reading the field back shows the write reached the emulated table, not only the
            // journal.
            EXPECT_EQ(EmuTables::FieldInt(device(), 10, 1, c.field), c.value) << c.button;
        }
    }
    // The four bytes after FE E2 in the SetLastFDDate command must arrive in the emulator as the
    // last document date.
    EXPECT_EQ(device().state<TEmuRawState>().lastDocumentDate, QByteArray::fromHex("01020304"));
    EXPECT_EQ(device().state<TEmuRawState>().dfuRequests, 1);
    EXPECT_FALSE(device().state<TEmuRawState>().ethernet100);

    // The logging check starts from a reset world. Index 3 of cbLogSettings must be written as
    // value 3 into field 15.
    ResetEmuWorld();
    control<QComboBox>(page, "cbLogSettings")->setCurrentIndex(3);
    clearJournal();
    click(page, "btnSetLogging");
    EXPECT_EQ(journal(), Service(15, 3));
}

TEST_F(TExtendedServicePage, ServicePasswordComesFromTheSettingsAndTheOperatorsIsRestored)
{
    // A register with another service password refuses the default one; the operator's
    // password is back after the failure.
    device().config().servicePassword = 7;
    clearJournal();
    click(page, "btnSetWideTape");
    EXPECT_TRUE(journal().endsWith(QStringLiteral("Password=0; WriteTable→100; Password=30")));
    EXPECT_EQ(Driver()->Password(), 30);

    {
        // The store lives in its own block, so its lifetime ends before the next click reads
        // ServiceTablePassword.
        const auto store = OpenParamsForWrite();
        ASSERT_TRUE(store);
        store->setValue(QStringLiteral("ServiceTablePassword"), 7);
    }
    click(page, "btnSetNarrowTape");
    EXPECT_EQ(EmuTables::FieldInt(device(), 10, 1, 7), 1);
    // Removing the key sends later tests back to password 0 for table writes.
    OpenParamsForWrite()->remove(QStringLiteral("ServiceTablePassword"));
}

TEST_F(TExtendedServicePage, PrintPresetsBoardVersionAndOsu)
{
    clearJournal();
    // The classic preset makes 28 table writes that each return 0; three of the written values are
    // checked here.
    click(page, "bntEnableClassicPrint");
    EXPECT_EQ(calls().count(QStringLiteral("WriteTable→0")), 28);
    EXPECT_EQ(EmuTables::FieldInt(device(), 1, 1, 29), 4);
    EXPECT_EQ(EmuTables::FieldInt(device(), 8, 1, 18), 2);
    EXPECT_EQ(EmuTables::FieldInt(device(), 8, 1, 24), 5);
    click(page, "bntEnableCompactPrint");
    // The compact preset is checked field by field in table 8, row 1, and also in field 56 of
    // table 17.
    const QList<std::pair<int, int>> compact = {{1, 1}, {2, 5}, {17, 5}, {18, 4}, {19, 5}, {23, 5}, {24, 5}};
    for (const auto& [field, value] : compact)
        EXPECT_EQ(EmuTables::FieldInt(device(), 8, 1, field), value) << field;
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 56), 6);

    click(page, "btnGetFwVersion");
    // The field must show exactly the board version the emulator reports.
    EXPECT_EQ(text(page, "edtFwVersion"), EmuRaw::BoardVersion());

    struct Osu {
        int result;
        int status;
        QString text;
    };
    // There are three answers to the query. Status 1 is shown in hex with its text. Status 7 has
    // no text, so it appears as a plain number with "Неизвестное значение". A failed query (result
    // 55) leaves the field empty.
    for (const Osu& o : {Osu {0, 1, QStringLiteral("0x01, ФН поддерживает ОСУ и ОСУ активна")},
             Osu {0, 7, QStringLiteral("7, Неизвестное значение")}, Osu {55, 0, QString()}}) {
        device().config().osuQueryResult = o.result;
        device().config().osuStatus = o.status;
        click(page, "btnFNOSUSupport");
        EXPECT_EQ(text(page, "edtOSUSupport"), o.text) << o.status;
    }
}
