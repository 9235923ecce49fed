/*
 * Checks the member table of the automation driver and the typed TFendrix wrapper built on it. The
 * table gives each member a name, a method flag and a value type. FendrixNormalize turns raw
 * variants into that type, and TFendrix routes every get, set and call through an IFendrixBackend
 * made by a replaceable factory. The emulator backend is used for round trips. Local backends that
 * throw, or that answer one fixed value, check error wrapping, kind checks, the factory swap, and
 * how out-of-range answers are clamped.
 */
#include "common/errors/Errors.h"
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

TEST(FendrixMembers, TableMatchesTheMemberListTotalsAndNamesRoundTrip)
{
    std::map<TFendrixType, int> byType;
    int methods = 0;
    // Walks every member index and checks that looking a member up by its own name finds that same
    // member.
    for (int i = 0; i < FendrixMemberCount; ++i) {
        const auto member = TFendrixMember(i);
        const auto& info = FendrixMemberInfo(member);
        ASSERT_EQ(FindFendrixMember(FendrixMemberName(member)), member) << info.name;
        if (info.isMethod)
            ++methods;
        else
            ++byType[info.type];
    }
    EXPECT_EQ(FendrixMemberCount, 638);
    EXPECT_EQ(methods, 243);
    EXPECT_EQ(byType[TFendrixType::Int], 213);
    EXPECT_EQ(byType[TFendrixType::String], 63);
    EXPECT_EQ(byType[TFendrixType::Bool], 54);
    EXPECT_EQ(byType[TFendrixType::Currency], 44);
    EXPECT_EQ(byType[TFendrixType::DateTime], 9);
    EXPECT_EQ(byType[TFendrixType::Bytes], 6);
    EXPECT_EQ(byType[TFendrixType::Double], 5);
    EXPECT_EQ(byType[TFendrixType::Variant], 1);
    // Password is a member, so failing to find "password" shows that name lookup is
    // case-sensitive.
    EXPECT_FALSE(FindFendrixMember(u"password").has_value());
    EXPECT_FALSE(FindFendrixMember(u"NoSuchMember").has_value());
}

TEST(FendrixMembers, ValuesAreNormalisedToTheMemberType)
{
    // Int keeps the 32-bit pattern of masks written as unsigned numbers.
    EXPECT_EQ(FendrixNormalize(TFendrixType::Int, QVariant(4294967295u)).toInt(), -1);
    // An unsigned value 4294967295 reads back as -1, because only its 32-bit pattern is kept.
    EXPECT_EQ(FendrixNormalize(TFendrixType::Int, QVariant(qlonglong(4294967295LL))).toInt(), -1);
    // The automation true (-1) and any non-zero number are true.
    EXPECT_TRUE(FendrixNormalize(TFendrixType::Bool, QVariant(-1)).toBool());
    // The automation value for true is -1, and any other non-zero number is also true.
    EXPECT_FALSE(FendrixNormalize(TFendrixType::Bool, QVariant(0)).toBool());
    // A whole number is an amount in units; a double is rounded to ten-thousandths.
    EXPECT_EQ(FendrixValue<Currency>(FendrixNormalize(TFendrixType::Currency, QVariant(12))).raw(), 120000);
    EXPECT_EQ(FendrixValue<Currency>(FendrixNormalize(TFendrixType::Currency, QVariant(12.34567))).raw(), 123457);
    EXPECT_EQ(FendrixDefaultValue(TFendrixType::DateTime).toDateTime(), FendrixZeroDateTime());
}

TEST(Fendrix, TypedAccessorsReadBackWhatWasWrittenThroughTheEmulator)
{
    ResetEmuWorld();
    TFendrix driver;
    // A new driver over the emulator reads a password of 30 before anything is set.
    EXPECT_EQ(driver.Password(), 30);
    driver.setPassword(7);
    EXPECT_EQ(driver.Password(), 7);
    driver.setSumm1(Currency::fromRaw(123456));
    EXPECT_EQ(driver.Summ1(), Currency::fromRaw(123456));
    // The bytes include 0x00, 0xFF and 0x80, and must come back unchanged.
    const QByteArray bytes("\x00\xFF\x80\x01", 4);
    driver.setLineData(bytes);
    EXPECT_EQ(driver.LineData(), bytes);
    driver.setUseReceiptRibbon(true);
    EXPECT_TRUE(driver.UseReceiptRibbon());
    const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5));
    driver.setDate(when);
    EXPECT_EQ(driver.Date(), when);
    driver.setStringForPrinting(QStringLiteral("Привет"));
    EXPECT_EQ(driver.StringForPrinting(), QStringLiteral("Привет"));
    driver.set(TFendrixMember::ValueOfFieldInteger, QVariant(4294967295u));
    EXPECT_EQ(driver.ValueOfFieldInteger(), -1);
}

namespace {

// The getter and the invoke throw std::runtime_error while the setter throws EError. The test
// checks that TFendrix turns each of these into an EError carrying the original message.
class TFailingBackend final : public IFendrixBackend {
public:
    QVariant getProperty(TFendrixMember) override { throw std::runtime_error("чтение не удалось"); }
    void setProperty(TFendrixMember, const QVariant&) override { throw EError(QStringLiteral("запись не удалась")); }
    int invoke(TFendrixMember) override { throw std::runtime_error("вызов не удался"); }
};

// Returns the message of an EError, or a placeholder when nothing is thrown. Any other exception
// passes through uncaught.
QString ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EError& e) {
        return e.message();
    }
    return QStringLiteral("<no EError>");
}

} // namespace

TEST(Fendrix, BackendFailuresRaiseEErrorWithTheirMessage)
{
    TFendrix driver(std::make_unique<TFailingBackend>());
    EXPECT_EQ(ErrorOf([&] { (void)driver.Password(); }), QStringLiteral("чтение не удалось"));
    EXPECT_EQ(ErrorOf([&] { driver.setPassword(1); }), QStringLiteral("запись не удалась"));
    EXPECT_EQ(ErrorOf([&] { driver.Beep(); }), QStringLiteral("вызов не удался"));
}

TEST(Fendrix, MembersUsedAsTheWrongKindAreRefusedWithAnError)
{
    ResetEmuWorld();
    TFendrix driver;
    // Calling a property or setting a method is refused with an EError that names the member.
    EXPECT_TRUE(ErrorOf([&] { driver.call(TFendrixMember::Password); }).contains(QStringLiteral("Password")));
    EXPECT_TRUE(ErrorOf([&] { driver.set(TFendrixMember::Beep, 1); }).contains(QStringLiteral("Beep")));
}

TEST(Fendrix, WithoutABackendChosenADriverObjectIsNotCreated)
{
    // The previous factory is saved and put back before the check, so later tests still create
    // emulator backends.
    auto previous = SetFendrixBackendFactory({});
    const QString error = ErrorOf([] { TFendrix driver; });
    SetFendrixBackendFactory(previous);
    EXPECT_EQ(error, QStringLiteral("Объект драйвера не создан: программа не выбрала драйвер"));
}

TEST(Fendrix, FactoryCanBeReplacedAndRestored)
{
    int created = 0;
    // The factory runs once for each TFendrix constructed. A backend other than the emulator's has
    // no emulator backend and an object id of -1.
    auto previous = SetFendrixBackendFactory([&] {
        ++created;
        return std::make_unique<TFailingBackend>();
    });
    {
        TFendrix driver;
        EXPECT_EQ(created, 1);
        EXPECT_EQ(EmuBackendOf(driver), nullptr);
        EXPECT_EQ(EmuObjectId(driver), -1);
    }
    SetFendrixBackendFactory(previous);
    ResetEmuWorld();
    TFendrix driver;
    EXPECT_NE(EmuBackendOf(driver), nullptr);
    // After the factory is restored, new drivers no longer call the counting lambda.
    EXPECT_EQ(created, 1);
}

namespace {

// A backend whose every property answers one fixed value, as a misbehaving driver might.
class TFixedAnswerBackend final : public IFendrixBackend {
public:
    // Every property read returns FAnswer; writes are ignored and invokes answer 0.
    explicit TFixedAnswerBackend(QVariant answer) : FAnswer(std::move(answer)) { }
    QVariant getProperty(TFendrixMember) override { return FAnswer; }
    void setProperty(TFendrixMember, const QVariant&) override { }
    int invoke(TFendrixMember) override { return 0; }

private:
    QVariant FAnswer;
};

} // namespace

TEST(Fendrix, HostileAnswersSaturateOrFallBackInsteadOfOverflowing)
{
    const qint64 maxRaw = std::numeric_limits<qint64>::max();
    const qint64 minRaw = std::numeric_limits<qint64>::min();
    struct Case {
        QVariant answer;
        int asInt;
        qint64 asMoneyRaw;
    };
    // Whole-number answers keep their low 32 bits, so the qint64 minimum reads as 0. Doubles are
    // clamped to 0xFFFFFFFF or 0x80000000, and NaN reads as 0. Amounts are units times 10000,
    // saturated at the qint64 limits; 922337203685477 × 10000 still fits.
    const Case cases[] = {
        {QVariant(1e300), -1, maxRaw}, // 2^32-1 pattern; amount at its top
        {QVariant(-1e300), int(0x80000000u), minRaw},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), 0, 0},
        {QVariant(std::numeric_limits<double>::infinity()), -1, maxRaw},
        {QVariant(qlonglong(maxRaw)), -1, maxRaw},
        {QVariant(qlonglong(minRaw)), 0, minRaw},
        {QVariant(qulonglong(std::numeric_limits<quint64>::max())), -1, maxRaw},
        {QVariant(qlonglong(922337203685477LL)), int(quint32(922337203685477LL)), 922337203685477LL * 10000},
    };
    for (const auto& c : cases) {
        TFendrix driver(std::make_unique<TFixedAnswerBackend>(c.answer));
        EXPECT_EQ(driver.Password(), c.asInt) << c.answer.toString().toStdString();
        EXPECT_EQ(driver.Summ1().raw(), c.asMoneyRaw) << c.answer.toString().toStdString();
    }
    // Dates: an automation date is days since 30.12.1899; beyond year 9999 it is the zero date.
    TFendrix plain(std::make_unique<TFixedAnswerBackend>(QVariant(45000.5)));
    // Day 45000 after 30.12.1899 is 15.03.2023, and the .5 day is noon.
    EXPECT_EQ(plain.Date(), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    // Day counts of ±1e12, and a date in year 12000, all fall outside the range and read as the
    // zero date.
    for (const QVariant& answer :
        {QVariant(1e12), QVariant(-1e12), QVariant(QDateTime(QDate(12000, 1, 1), QTime(0, 0)))}) {
        TFendrix driver(std::make_unique<TFixedAnswerBackend>(answer));
        EXPECT_EQ(driver.Date(), FendrixZeroDateTime()) << answer.toString().toStdString();
    }
}
