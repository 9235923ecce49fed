#include "common/errors/Errors.h"
#include "driver/Driver.h"
#include "driver/TableAccess.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuTables.h"
#include "wizard/driver/WizardDriver.h"

#include <gtest/gtest.h>

using enum TFendrixMember;
using TableAccess::TAnswer;
using TableAccess::TMapping;

namespace {

// One table access three ways: the core's answer, Zelvik's helper and the wizard's helper,
// each on an object of its own over one emulated register of the T family (whose logical
// tables have numbers of their own: 18 is 13, 19 is 15).
struct TAccess {
    const char* name;
    std::function<TAnswer<QVariant>(TFendrix&)> core;
    std::function<QVariant(TDriver&)> zelvik;
    std::function<QVariant()> wizard;
    QVariant value; // what a successful access gives
    QVariant none; // what the core answers with a failing code
};

template <typename T> TAnswer<QVariant> Variant(const TAnswer<T>& answer) { return {answer.code, answer.value}; }

const TAccess ReadNumber {"a number of the fiscal table",
    [](TFendrix& d) {
        return Variant(TableAccess::ReadInt(d, {FiscalTable::Number, FiscalTable::Row, FiscalTable::AgentMask},
            TMapping::All, TableAccess::TOrder::RowFirst));
    },
    [](TDriver& d) { return QVariant(d.ReadTableInt(FiscalTable::Number, FiscalTable::Row, FiscalTable::AgentMask)); },
    [] { return QVariant(wizard::ReadTableInt(FiscalTable::Number, FiscalTable::Row, FiscalTable::AgentMask)); }, 5, 0};

const TAccess ReadText {"a text of the OFD table",
    [](TFendrix& d) {
        return Variant(TableAccess::ReadText(d, {OFDTable::Number, OFDTable::Row, OFDTable::Server}, TMapping::All));
    },
    [](TDriver& d) { return QVariant(d.ReadTableStr(OFDTable::Number, OFDTable::Row, OFDTable::Server)); },
    [] { return QVariant(wizard::ReadTableStr(OFDTable::Number, OFDTable::Row, OFDTable::Server)); },
    QStringLiteral("ofd.example.ru"), QString()};

const TAccess WriteNumber {"a number into row 1 of a table that is not logical",
    [](TFendrix& d) {
        return TAnswer<QVariant> {TableAccess::WriteInt(d, {17, 1, 66}, TMapping::All, 3), {}};
    },
    [](TDriver& d) {
        d.WriteTableInt(17, 1, 66, 3);
        return QVariant();
    },
    [] {
        wizard::WriteTableRow1Int(17, 66, 3);
        return QVariant();
    },
    {}, {}};

const TAccess Physical {"the physical number of the fiscal table",
    [](TFendrix& d) { return Variant(TableAccess::PhysicalTable(d, FiscalTable::Number, TMapping::All)); },
    [](TDriver& d) { return QVariant(d.CorrectTableNumber(FiscalTable::Number)); },
    [] { return QVariant(wizard::GetTableNumber(FiscalTable::Number)); }, FiscalTable::TrevaltNumber, 0};

class TableAccessPolicies : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEmuWorldConfig config;
        config.devices = {TEmuDeviceConfig::make(TEmuPreset::T)};
        ResetEmuWorld(config);
        EmuTables::SetField(
            EmuWorld().device(), FiscalTable::TrevaltNumber, FiscalTable::Row, FiscalTable::AgentMask, 5);
        EmuTables::SetField(EmuWorld().device(), OFDTable::TrevaltNumber, OFDTable::Row, OFDTable::Server,
            QStringLiteral("ofd.example.ru"));
        core = std::make_unique<TFendrix>();
        zelvik = std::make_unique<TDriver>();
        wizard::FreeDriver();
        wizard::CreateDriver();
    }
    void TearDown() override { wizard::FreeDriver(); }

    static QString ErrorOf(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const EError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }

    std::unique_ptr<TFendrix> core;
    std::unique_ptr<TDriver> zelvik;
};

} // namespace

// The core answers the code of the call that failed (making no call after it) with the type's
// default; Zelvik's helpers end the handler silently with that code left on the object for the
// result panel, the wizard's raise "Ошибка N, description" of that call.
TEST_F(TableAccessPolicies, TheCoreAnswersACodeAndAValueAndEachProgramActsOnItByItsPolicy)
{
    struct TCase {
        const TAccess& access;
        TFendrixMember failing; // the call scripted to fail
        int code; // its code, 0: nothing fails
        QString calls; // the core's calls
    };
    const TCase cases[] = {
        {ReadNumber, ReadTable, 0, "ReadModelParamValue→0; ReadTable→0"},
        {ReadNumber, ReadModelParamValue, 2, "ReadModelParamValue→2"},
        {ReadNumber, ReadTable, 93, "ReadModelParamValue→0; ReadTable→93"},
        {ReadText, ReadTable, 0, "ReadModelParamValue→0; ReadTable→0"},
        {ReadText, ReadTable, -1, "ReadModelParamValue→0; ReadTable→-1"},
        {ReadText, ReadModelParamValue, 55, "ReadModelParamValue→55"},
        {WriteNumber, WriteTable, 0, "WriteTable→0"},
        {WriteNumber, WriteTable, 80, "WriteTable→80"},
        {Physical, ReadModelParamValue, 0, "ReadModelParamValue→0"},
        {Physical, ReadModelParamValue, 2, "ReadModelParamValue→2"},
    };
    const QString description = QStringLiteral("Описание отказа");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.access.name) + ", code " + std::to_string(c.code));
        auto fail = [&] {
            if (c.code != 0)
                EmuWorld().scripts().next(c.failing, {TEmuAnswer::Code(c.code, description)});
        };

        fail();
        const quint64 mark = EmuWorld().journal().mark();
        const TAnswer<QVariant> answer = c.access.core(*core);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.value, c.code == 0 ? c.access.value : c.access.none);
        EXPECT_EQ(EmuWorld().journal().callsText({EmuObjectId(*core), mark}), c.calls);

        fail();
        if (c.code == 0) {
            EXPECT_EQ(c.access.zelvik(*zelvik), c.access.value);
            EXPECT_EQ(c.access.wizard(), c.access.value);
            continue;
        }
        EXPECT_THROW(c.access.zelvik(*zelvik), EAbort);
        EXPECT_EQ(zelvik->ResultCode(), c.code);
        fail();
        EXPECT_EQ(ErrorOf([&] { c.access.wizard(); }), QStringLiteral("Ошибка %1, %2").arg(c.code).arg(description));
    }
}

// A model parameter that gives no number for a table's physical number stops either program
// with the same error, instead of an access to a table numbered by whatever the value converts
// to (a flag would have been table 1).
TEST_F(TableAccessPolicies, AParameterThatIsNoNumberStopsBothPrograms)
{
    const QString expected
        = QStringLiteral("Параметр модели %1 не является числом: \"true\"").arg(ModelParam::FSTableNumber);
    // The parameter read answers success without a value of its own: the object still holds
    // the flag read before it.
    auto holdFlag = [](TFendrix& d) {
        d.setModelParamNumber(ModelParam::CapTrevalt);
        ASSERT_EQ(d.ReadModelParamValue(), 0);
        ASSERT_EQ(d.ModelParamValue(), QVariant(true));
        EmuWorld().scripts().next(ReadModelParamValue, {TEmuAnswer::Code(0)});
    };
    holdFlag(*core);
    EXPECT_EQ(ErrorOf([&] { TableAccess::PhysicalTable(*core, FiscalTable::Number, TMapping::All); }), expected);
    holdFlag(*zelvik);
    EXPECT_EQ(ErrorOf([&] { ReadNumber.zelvik(*zelvik); }), expected);
    holdFlag(wizard::Driver());
    EXPECT_EQ(ErrorOf([] { ReadNumber.wizard(); }), expected);
    EXPECT_FALSE(EmuWorld().journal().callsText().contains(QStringLiteral("ReadTable")))
        << "no table is read after the failed look-up";
}
