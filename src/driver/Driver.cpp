/*
 * Wraps the driver object: one process-wide instance created on first use under a mutex, and a
 * Check that calls Abort on any nonzero result code. The helpers set the object's properties and
 * then invoke one of its methods, holding a lock object across both steps. Table reads and writes
 * go through TableAccess, model parameters through a numbered parameter read, and tags through one
 * SendTag pattern. Text in a non-default font is split into lines and then into chunks of the
 * font's width before printing.
 */
#include "Driver.h"

#include "BusyRetry.h"
#include "TableAccess.h"
#include "common/errors/Errors.h"
#include "common/numbers/Hex.h"
#include "common/text/Texts.h"

#include <QLocale>

#include <mutex>

namespace {

std::mutex GlobalLock;
TDriverRef GlobalDriver;

constexpr int DefaultLineWidth = 40;

// Lines of a text split at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    int start = 0;
    const int n = int(text.size());
    while (start < n) {
        int end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.append(text.mid(start, end - start));
        if (end < n && text[end] == u'\r')
            ++end;
        if (end < n && text[end] == u'\n')
            ++end;
        start = end;
    }
    return lines;
}

// Restores a property's value when the scope ends, however it ends.
class TPasswordRestore {
public:
    // The password is captured when the object is built; whatever the scope then sets is undone
    // when it ends.
    explicit TPasswordRestore(TDriver& driver) : FDriver(driver), FSaved(driver.Password()) { }
    ~TPasswordRestore()
    {
        // A destructor that throws while another exception unwinds ends the program, so a failing
        // restore is swallowed.
        try {
            FDriver.setPassword(FSaved);
        } catch (...) {
            // The object is gone or broken: nothing left to restore.
        }
    }
    TPasswordRestore(const TPasswordRestore&) = delete;
    TPasswordRestore& operator=(const TPasswordRestore&) = delete;

private:
    TDriver& FDriver;
    int FSaved;
};

using TableAccess::TMapping;
using TableAccess::TOrder;

// Zelvik's policy over an access: a failing code ends the handler silently, the code is on the
// result panel.
template <typename T> T Checked(const TableAccess::TAnswer<T>& answer)
{
    // Check runs first, so a failing access never hands back its value.
    Check(answer.code);
    return answer.value;
}

} // namespace

// ---- Access to the object ----

TDriverRef Driver()
{
    std::lock_guard guard(GlobalLock);
    // If the constructor throws, GlobalDriver stays empty and the next call tries again. EAbort
    // passes through unchanged, and other errors are rethrown as EError with a prefix. Holding the
    // mutex during construction makes a second thread wait rather than build a second object.
    if (!GlobalDriver) {
        try {
            GlobalDriver = std::make_shared<TDriver>();
        } catch (const EAbort&) {
            throw;
        } catch (const EBaseError& e) {
            throw EError(GetRes(QStringLiteral("Ошибка создания объекта драйвера: ")) + e.message());
        } catch (const std::exception& e) {
            throw EError(
                GetRes(QStringLiteral("Ошибка создания объекта драйвера: ")) + QString::fromLocal8Bit(e.what()));
        }
    }
    return GlobalDriver;
}

bool DriverExists()
{
    std::lock_guard guard(GlobalLock);
    return GlobalDriver != nullptr;
}

void FreeDriver()
{
    TDriverRef driver;
    {
        std::lock_guard guard(GlobalLock);
        // The reference is moved out under the lock and dropped when the function returns, outside
        // the lock, so the release never runs while GlobalLock is held.
        driver = std::move(GlobalDriver);
    }
}

void Check(int ResultCode)
{
    if (ResultCode != 0)
        Abort();
}

// ---- Tables ----

int TDriver::CorrectTableNumber(int ANumber)
{
    // Reads map the table number with FiscalAndOFD and abort on failure. ReadTableDef and
    // WriteTableInt use TMapping::None and take the number as given.
    return Checked(TableAccess::PhysicalTable(*this, ANumber, TMapping::FiscalAndOFD));
}

int TDriver::ReadTableInt(int ATableNumber, int ARowNumber, int AFieldNumber)
{
    return Checked(TableAccess::ReadInt(
        *this, {ATableNumber, ARowNumber, AFieldNumber}, TMapping::FiscalAndOFD, TOrder::RowFirst));
}

QString TDriver::ReadTableStr(int ATableNumber, int ARowNumber, int AFieldNumber)
{
    return Checked(TableAccess::ReadText(
        *this, {ATableNumber, ARowNumber, AFieldNumber}, TMapping::FiscalAndOFD, TOrder::RowFirst));
}

int TDriver::ReadTableDef(int ATableNumber, int ARowNumber, int AFieldNumber, int ADefValue)
{
    const TableAccess::TAnswer<int> answer
        = TableAccess::ReadInt(*this, {ATableNumber, ARowNumber, AFieldNumber}, TMapping::None, TOrder::RowFirst);
    // Any nonzero code gives the default, not only a missing field, and nothing aborts.
    return answer.code == 0 ? answer.value : ADefValue;
}

void TDriver::WriteTableInt(int ATable, int ARow, int AField, int AValue)
{
    Check(TableAccess::WriteInt(*this, {ATable, ARow, AField}, TMapping::None, AValue));
}

// ---- Model parameters ----

QVariant TDriver::ModelParamVariant(int ParamID)
{
    // The lock keeps the parameter number and the read together.
    TFendrixLock lock(*this);
    setModelParamNumber(ParamID);
    Check(ReadModelParamValue());
    return ModelParamValue();
}

int TDriver::ReadIntParam(int ParamID)
{
    const QString text = ModelParamVariant(ParamID).toString();
    bool ok = false;
    // Surrounding spaces are ignored: " 12 " gives 12. "12.5" or an empty text raises an error
    // quoting the untrimmed text.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        RaiseError(QStringLiteral("\"%1\" не является целым числом").arg(text));
    return value;
}

bool TDriver::ReadBoolParam(int ParamID)
{
    const QVariant value = ModelParamVariant(ParamID);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // An automation true is -1 whatever the variant's kind.
    bool ok = false;
    // An int -1 or the text "-1" converts to -1 and reads as true; 0 and 1 both read as false.
    return value.toLongLong(&ok) == -1 && ok;
}

#define DRIVER_PARAM_DEFINE_Bool(Name, Id)                                                                             \
    bool TDriver::Name() { return ReadBoolParam(Id); }
#define DRIVER_PARAM_DEFINE_Int(Name, Id)                                                                              \
    int TDriver::Name() { return ReadIntParam(Id); }
#define DRIVER_PARAM_DEFINE(Name, Id, Type) DRIVER_PARAM_DEFINE_##Type(Name, Id)
// Expands to one getter per entry. The entry's Type token picks ReadBoolParam or ReadIntParam; a
// type other than Bool or Int has no matching macro and does not compile.
MODEL_PARAMS_WITH_GETTER(DRIVER_PARAM_DEFINE)
#undef DRIVER_PARAM_DEFINE
#undef DRIVER_PARAM_DEFINE_Bool
#undef DRIVER_PARAM_DEFINE_Int

bool TDriver::IsModelType2()
{
    static constexpr int Models[] = {16, 19, 20, 21, 27, 28, 29, 30, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 45, 46};
    const int model = GetModelID();
    // The model ID is compared as is against the fixed list.
    return std::find(std::begin(Models), std::end(Models), model) != std::end(Models);
}

// ---- Tags ----

template <typename Fn> void TDriver::SendTag(int ATag, int ATagType, TFendrixMember AMethod, Fn setValue)
{
    // The tag number and type are set before setValue, and the method is called last, all while
    // the lock is held.
    TFendrixLock lock(*this);
    setTagNumber(ATag);
    setTagType(ATagType);
    setValue();
    Check(call(AMethod));
}

void TDriver::AddTagByte(int ATag, int AValue)
{
    // Only the low byte is sent: 0x1FF becomes 0xFF, and -1 becomes 255.
    SendTag(ATag, 0, TFendrixMember::FNAddTag, [&] { setTagValueInt(AValue & 0xFF); });
}

void TDriver::AddTagVLN(int ATag, const QString& AValue)
{
    SendTag(ATag, 3, TFendrixMember::FNAddTag, [&] { setTagValueVLN(AValue); });
}

void TDriver::AddTagUnixTime(int ATag, const QDateTime& AValue)
{
    SendTag(ATag, 6, TFendrixMember::FNAddTag, [&] { setTagValueDateTime(AValue); });
}

void TDriver::AddTagStr(int ATag, const QString& AValue)
{
    SendTag(ATag, 7, TFendrixMember::FNAddTag, [&] { setTagValueStr(AValue); });
}

void TDriver::SendTagStr(int ATag, const QString& AValue)
{
    SendTag(ATag, 7, TFendrixMember::FNSendTag, [&] { setTagValueStr(AValue); });
}

void TDriver::SendTagStrOperation(int ATag, const QString& AValue)
{
    SendTag(ATag, 7, TFendrixMember::FNSendTagOperation, [&] { setTagValueStr(AValue); });
}

void TDriver::SendTagUnixTime(int ATag, const QDateTime& AValue)
{
    SendTag(ATag, 6, TFendrixMember::FNSendTag, [&] { setTagValueDateTime(AValue); });
}

void TDriver::SendTagUnixTimeOperation(int ATag, const QDateTime& AValue)
{
    SendTag(ATag, 6, TFendrixMember::FNSendTagOperation, [&] { setTagValueDateTime(AValue); });
}

void TDriver::SendSTLV(int ATag, TFendrixMember AMethod)
{
    // STLV calls set only the tag number; no type or value is written.
    TFendrixLock lock(*this);
    setTagNumber(ATag);
    Check(call(AMethod));
}

void TDriver::BeginSTLVTag(int ATag) { SendSTLV(ATag, TFendrixMember::FNBeginSTLVTag); }

void TDriver::SendSTLVTag(int ATag) { SendSTLV(ATag, TFendrixMember::FNSendSTLVTag); }

void TDriver::SendSTLVTagOperation(int ATag) { SendSTLV(ATag, TFendrixMember::FNSendSTLVTagOperation); }

// ---- Printing text ----

int TDriver::GetPrintStringWidth(int AFont)
{
    TFendrixLock lock(*this);
    // It is constructed after the lock, so it is destroyed before the lock, and the password is
    // restored while the lock is still held.
    TPasswordRestore restore(*this);
    setPassword(SysAdminPassword());
    setFontType(AFont);
    Check(GetFontMetrics());
    const int charWidth = CharWidth();
    if (charWidth == 0)
        return DefaultLineWidth;
    // A PrintWidth of 384 and a CharWidth of 12 give 32 characters. A CharWidth of 0 would divide
    // by zero, so 40 is returned instead.
    const int width = PrintWidth() / charWidth;
    // A print width smaller than the character width gives no usable line either.
    return width < 1 ? DefaultLineWidth : width;
}

void TDriver::PrintText(const QString& AStr, int AFont)
{
    TFendrixLock lock(*this);
    // Font 0 uses the device's own wrapping, without retrying busy answers.
    if (AFont == 0) {
        setStringForPrinting(AStr);
        Check(PrintStringWithWrap());
        return;
    }
    const int width = GetPrintStringWidth(AFont);
    for (const QString& line : SplitLines(AStr)) {
        int pos = 0;
        // do-while prints an empty line once, as an empty string. With a width of 32, a
        // 70-character line goes out as 32, 32 and 6 characters; an empty text prints nothing.
        do {
            setStringForPrinting(line.mid(pos, width));
            pos += width;
            // The font is set inside the retried call, so each repeat sets it again. A busy answer
            // left after five tries reaches Check and aborts.
            Check(CallRetrying(RetryPolicies::PrintLine, [&] {
                setFontType(AFont);
                return PrintStringWithFont();
            }));
        } while (pos < line.size());
    }
}

// ---- Raw commands ----

int TDriver::SendCommand(const QByteArray& ABytes)
{
    TFendrixLock lock(*this);
    setBinaryConversion(1);
    // The bytes go to the object as hex text.
    setTransferBytes(BytesToHex(ABytes));
    // The code is returned without Check, so the caller decides what a failure means.
    return ExchangeBytes();
}

int TDriver::SendCommand(const QByteArray& ABytes, QByteArray& AResponse)
{
    TFendrixLock lock(*this);
    const int result = SendCommand(ABytes);
    // The response is read even when result is nonzero, from whatever TransferBytes then holds.
    AResponse = HexToBytes(TransferBytes());
    return result;
}

// ---- Amount text ----

QString TDriver::AmountToStr(Currency Value)
{
    const qint64 scaled = Value.raw();
    // Without a point position the amount is raw / Scale, truncated toward zero.
    if (!PointPosition())
        return QString::number(scaled / Currency::Scale);
    // Hundredths, rounded half away from zero, on the magnitude as unsigned so that the
    // ends of the amount range do not overflow.
    const bool negative = scaled < 0;
    // 0 - quint64(scaled) gives the magnitude even for the most negative qint64, where negating
    // the signed value would overflow.
    const quint64 magnitude = negative ? 0 - quint64(scaled) : quint64(scaled);
    const quint64 cents = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    // A raw value of 123456 gives 1234 with remainder 56, which rounds up to 1235 cents and shows
    // as 12 and 35. A raw value of -49 rounds to 0 cents, so the sign is dropped.
    const QString sign = negative && cents != 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(cents / 100) + QLocale().decimalPoint()
        + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}
