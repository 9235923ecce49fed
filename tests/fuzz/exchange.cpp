// The register's exchange through a driver object on the emulated register, driven by the
// input as a list of steps: raw command bytes (ExchangeBytes, as hex or as text), TLV bytes
// sent to an open receipt, tags of every type, composite (STLV) tags built tag by tag, items
// of any price and quantity, and values of every kind written to the driver's members.
// - every call answers its result in ResultCode with a description;
// - a raw command is refused exactly when its text is no hex; an answer is hex of whole bytes
//   that begins with the command's code;
// - TLV bytes are taken exactly when they are a sequence of whole TLVs;
// - a tag's TLV (GetTagAsTLV) is one whole TLV of its number; a composite's holds the tags
//   added, each whole;
// - a receipt closed is read back (FNRequestFiscalDocumentTLV, FNReadFiscalDocumentTLV) as
//   whole TLVs that add up to the length announced, and holds every TLV and tag sent to it;
// - a value written to a member reads back as the member's type, and converting it again
//   changes nothing.
#include "FuzzSupport.h"
#include "common/numbers/Hex.h"
#include "common/text/CodePage.h"
#include "driver/Fendrix.h"
#include "driver/FendrixMembers.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"

#include <QDateTime>

#include <cmath>
#include <optional>

using enum TFendrixMember;

namespace {

struct TTlv {
    int tag = 0;
    QByteArray value;
};

// The TLVs the bytes are made of (2-byte tag, 2-byte length, least significant byte first);
// nothing when they are not a sequence of whole TLVs.
std::optional<QList<TTlv>> SplitTlv(const QByteArray& bytes)
{
    QList<TTlv> tlvs;
    for (qsizetype at = 0; at < bytes.size();) {
        if (at + 4 > bytes.size())
            return std::nullopt;
        const int tag = quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8);
        const int length = quint8(bytes[at + 2]) | (quint8(bytes[at + 3]) << 8);
        if (at + 4 + length > bytes.size())
            return std::nullopt;
        tlvs.append({tag, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    return tlvs;
}

QString Show(const QByteArray& bytes) { return QString::fromLatin1(bytes.left(64).toHex(' ')); }

// A hex text as the driver gives bytes: pairs of digits, one blank between them.
bool WellFormedHex(const QString& text) { return StrToHex(HexToBytes(text)) == text; }

bool IsHexText(const QString& text)
{
    bool any = false;
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
        any = true;
    }
    return any;
}

// A value of any kind the input gives.
QVariant AnyValue(TFuzzBytes& input)
{
    switch (input.byte() % 10) {
    case 0: return int(input.dword());
    case 1: return input.dword();
    case 2: return input.int64();
    case 3: return quint64(input.int64());
    case 4: {
        const qint64 bits = input.int64();
        double value = 0;
        memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 5: return input.flag();
    case 6: return QString::fromUtf8(input.piece());
    case 7: return input.piece();
    case 8: return QDateTime::fromMSecsSinceEpoch(input.int64() % (qint64(400000) * 365 * 86400000));
    default: return QVariant::fromValue(Currency::fromRaw(input.int64()));
    }
}

QMetaType TypeOf(TFendrixType type)
{
    switch (type) {
    case TFendrixType::Int: return QMetaType::fromType<int>();
    case TFendrixType::Bool: return QMetaType::fromType<bool>();
    case TFendrixType::Currency: return QMetaType::fromType<Currency>();
    case TFendrixType::Double: return QMetaType::fromType<double>();
    case TFendrixType::String: return QMetaType::fromType<QString>();
    case TFendrixType::DateTime: return QMetaType::fromType<QDateTime>();
    case TFendrixType::Bytes: return QMetaType::fromType<QByteArray>();
    case TFendrixType::Variant: break;
    }
    return {};
}

void CheckNormalised(TFendrixType type, const QVariant& value)
{
    const QVariant normal = FendrixNormalize(type, value);
    if (type == TFendrixType::Variant)
        return;
    FUZZ_CHECK(normal.metaType() == TypeOf(type), QString::fromLatin1(normal.typeName()));
    const QVariant again = FendrixNormalize(type, normal);
    FUZZ_CHECK(again == normal || (type == TFendrixType::Double && std::isnan(normal.toDouble())),
        QStringLiteral("%1 then %2").arg(normal.toString(), again.toString()));
    if (type == TFendrixType::DateTime) {
        const QDateTime date = normal.toDateTime();
        FUZZ_CHECK(date.isValid() && date.date().year() >= 1 && date.date().year() <= 9999, date.toString());
    }
}

class TSession {
public:
    explicit TSession(TFuzzBytes& input) : FInput(input) { }

    void run()
    {
        for (int step = 0; step < 48 && !FInput.atEnd() && FLinked; ++step) {
            switch (FInput.byte() % 8) {
            case 0: rawCommand(); break;
            case 1: sendTlv(); break;
            case 2: sendTag(); break;
            case 3: composite(); break;
            case 4: item(); break;
            case 5: closeReceipt(); break;
            case 6: writeMember(); break;
            default: normalise(); break;
            }
        }
        if (FLinked)
            closeReceipt();
    }

private:
    // Calls a method: its result is in ResultCode with a description. A register that no
    // longer answers (a raw command restarted it) ends the session.
    int call(TFendrixMember method)
    {
        const int code = FDriver.call(method);
        FUZZ_CHECK(FDriver.ResultCode() == code, FendrixMemberName(method));
        FUZZ_CHECK(!FDriver.ResultCodeDescription().isEmpty(), FendrixMemberName(method));
        if (code == EmuCode::NoAnswer)
            FLinked = false;
        return code;
    }

    // A piece of the input, or many copies of one when the input asks (values past 64 KB).
    QByteArray bytes()
    {
        const int times = FInput.byte() == 0xFF ? FInput.word() : 1;
        return FInput.piece().repeated(times);
    }

    void rawCommand()
    {
        const bool asHex = FInput.flag();
        const QByteArray command = FInput.piece();
        // The command as hex, or as any text.
        const QString text = asHex ? StrToHex(command, FInput.flag()) : QString::fromUtf8(command);
        FDriver.setBinaryConversion(1);
        FDriver.setTransferBytes(text);
        const int code = call(ExchangeBytes);
        if (!FLinked)
            return;
        if (!IsHexText(text)) {
            FUZZ_CHECK(code == EmuCode::BadArgument, text + QStringLiteral(": %1").arg(code));
            return;
        }
        FUZZ_CHECK(code != EmuCode::BadArgument || HexToBytes(text).isEmpty(), text);
        const QString answer = FDriver.TransferBytes();
        FUZZ_CHECK(WellFormedHex(answer), text + " answered " + answer);
        const QByteArray sent = HexToBytes(text);
        const QByteArray received = HexToBytes(answer);
        const bool prefixed = quint8(sent[0]) == 0xFE || quint8(sent[0]) == 0xFF;
        // An answer begins with the command's code, a command of the upgrade board (FE, FF)
        // maybe with its second byte alone; FE E1 answers its one byte alone.
        const bool twoBytes = prefixed && sent.size() > 1;
        if (code == 0 && !(twoBytes && quint8(sent[1]) == 0xE1))
            FUZZ_CHECK(received.startsWith(sent.left(twoBytes ? 2 : 1)) || (twoBytes && received.startsWith(sent[1])),
                Show(sent) + " answered " + Show(received));
    }

    bool openReceipt()
    {
        if (FOpen)
            return true;
        FDriver.setCheckType(0);
        const int code = call(OpenCheck);
        if (code != 0) {
            FUZZ_CHECK(!FLinked || code > 0, QStringLiteral("OpenCheck %1").arg(code));
            return false;
        }
        FOpen = true;
        FSent.clear();
        FItems = 0;
        return true;
    }

    void sendTlv()
    {
        const QByteArray tlv = bytes();
        if (!openReceipt())
            return;
        FDriver.setTLVData(tlv);
        const int code = call(FInput.flag() ? FNSendTLVOperation : FNSendTLV);
        if (!FLinked)
            return;
        const std::optional<QList<TTlv>> tlvs = SplitTlv(tlv);
        const bool whole = tlvs && !tlvs->isEmpty();
        if (code == 0) {
            FUZZ_CHECK(whole, "taken: " + Show(tlv));
            FSent << tlv;
        } else if (code == EmuCode::FNBadParameter) {
            FUZZ_CHECK(!whole, "refused: " + Show(tlv));
        }
    }

    // Writes a tag's inputs: its number, its type and a value of that type.
    void tagInputs()
    {
        FDriver.setTagNumber(FInput.flag() ? int(FInput.dword()) : 1000 + FInput.byte());
        const int type = FInput.byte() % 14;
        FDriver.setTagType(type);
        switch (type) {
        case 0:
        case 1:
        case 2: FDriver.setTagValueInt(int(FInput.dword())); break;
        case 3:
            if (FInput.flag())
                FDriver.setTagValueVLN(QString::fromUtf8(FInput.piece()));
            else
                FDriver.setTagValueBin(bytes());
            break;
        case 6: FDriver.setTagValueDateTime(AnyValue(FInput).toDateTime()); break;
        case 7: FDriver.setTagValueStr(QString::fromUtf8(bytes())); break;
        case 11: {
            const qint64 bits = FInput.int64();
            double value = 0;
            memcpy(&value, &bits, sizeof value);
            FDriver.setTagValueFVLND(value);
            break;
        }
        default: FDriver.setTagValueBin(bytes()); break;
        }
    }

    // The TLV GetTagAsTLV gives for the inputs written: one whole TLV of the tag's number.
    std::optional<QByteArray> tagAsTlv()
    {
        const int code = call(GetTagAsTLV);
        if (code != 0)
            return std::nullopt;
        const QString hex = FDriver.TLVDataHex();
        FUZZ_CHECK(WellFormedHex(hex), hex.left(200));
        const QByteArray tlv = HexToBytes(hex);
        const std::optional<QList<TTlv>> tlvs = SplitTlv(tlv);
        FUZZ_CHECK(tlvs && tlvs->size() == 1, "GetTagAsTLV: " + Show(tlv));
        FUZZ_CHECK(tlvs->at(0).tag == FDriver.TagNumber(),
            QStringLiteral("tag %1 as TLV of tag %2").arg(FDriver.TagNumber()).arg(tlvs->at(0).tag));
        return tlv;
    }

    void sendTag()
    {
        if (!openReceipt())
            return;
        tagInputs();
        // Type 8 is a composite, which GetTagAsTLV gives as the one being built and a single
        // tag cannot be.
        const bool composite = FDriver.TagType() == 8;
        const std::optional<QByteArray> tlv = composite ? std::nullopt : tagAsTlv();
        const int code = call(FInput.flag() && FItems > 0 ? FNSendTagOperation : FNSendTag);
        if (!FLinked)
            return;
        // A tag refused as such is refused by both; one taken gives its TLV.
        if (code == 0 || code == EmuCode::FNBadParameter || composite)
            FUZZ_CHECK(
                tlv.has_value() == (code == 0), QStringLiteral("GetTagAsTLV and FNSendTag disagree: %1").arg(code));
        if (code == 0)
            FSent << *tlv;
    }

    void composite()
    {
        if (!openReceipt())
            return;
        const int number = FInput.flag() ? int(FInput.dword()) : 1000 + FInput.byte();
        FDriver.setTagNumber(number);
        // A number a TLV cannot hold is refused.
        const bool fits = number >= 0 && number <= 0xFFFF;
        FUZZ_CHECK(call(FNBeginSTLVTag) == (fits ? 0 : EmuCode::FNBadParameter), QString::number(number));
        if (!fits)
            return;
        QList<QByteArray> added;
        for (int count = FInput.byte() % 6; count > 0; --count) {
            tagInputs();
            const std::optional<QByteArray> tlv = FDriver.TagType() == 8 ? std::nullopt : tagAsTlv();
            // Both are the driver's own: they take the same tags.
            const int code = call(FNAddTag);
            FUZZ_CHECK(
                tlv.has_value() == (code == 0), QStringLiteral("GetTagAsTLV and FNAddTag disagree: %1").arg(code));
            if (code == 0)
                added << *tlv;
        }
        FDriver.setTagNumber(number);
        FDriver.setTagType(8);
        const std::optional<QByteArray> whole = tagAsTlv();
        if (!whole)
            return;
        const std::optional<QList<TTlv>> inner = SplitTlv(SplitTlv(*whole)->at(0).value);
        FUZZ_CHECK(inner && inner->size() == added.size(), "composite: " + Show(*whole));
        FUZZ_CHECK(SplitTlv(*whole)->at(0).value == added.join(), "composite: " + Show(*whole));
        const int code = call(FInput.flag() && FItems > 0 ? FNSendSTLVTagOperation : FNSendSTLVTag);
        if (code == 0)
            FSent << *whole;
    }

    void item()
    {
        if (!openReceipt())
            return;
        FDriver.setCheckType(1);
        FDriver.setPrice(Currency::fromRaw(FInput.flag() ? FInput.int64() : qint64(FInput.dword() % 100000) * 100));
        const qint64 bits = FInput.int64();
        double quantity = 0;
        memcpy(&quantity, &bits, sizeof quantity);
        FDriver.setQuantity(FInput.flag() ? quantity : 1 + FInput.byte() % 10);
        FDriver.setTax1(1);
        FDriver.setDepartment(1);
        FDriver.setPaymentTypeSign(4);
        FDriver.setPaymentItemSign(1);
        FDriver.setSumm1Enabled(false);
        FDriver.setStringForPrinting(Win1251ToString(FInput.piece()));
        const int code = call(FNOperation);
        if (code == 0)
            ++FItems;
    }

    void closeReceipt()
    {
        if (!FOpen)
            return;
        FOpen = false;
        int code = call(CheckSubTotal);
        if (code == 0) {
            FDriver.setSumm1(FDriver.Summ1());
            FDriver.setTaxType(1);
            code = call(FNCloseCheckEx);
        }
        if (!FLinked)
            return;
        if (code != 0) {
            call(CancelCheck);
            return;
        }
        // The receipt read back: whole TLVs, as long as announced, holding what was sent.
        const int number = FDriver.DocumentNumber();
        FDriver.setDocumentNumber(number);
        FUZZ_CHECK(call(FNRequestFiscalDocumentTLV) == 0, QStringLiteral("document %1").arg(number));
        const int length = FDriver.DataLength();
        QByteArray document;
        for (int reads = 0;; ++reads) {
            FUZZ_CHECK(reads <= length / 4 + 1, QStringLiteral("reading document %1 does not end").arg(number));
            const int read = call(FNReadFiscalDocumentTLV);
            if (read == EmuCode::FNNoData)
                break;
            FUZZ_CHECK(read == 0, QStringLiteral("FNReadFiscalDocumentTLV %1").arg(read));
            const QByteArray tlv = FDriver.TLVData();
            const std::optional<QList<TTlv>> one = SplitTlv(tlv);
            FUZZ_CHECK(one && one->size() == 1, "a piece of the document that is no whole TLV: " + Show(tlv));
            document += tlv;
        }
        FUZZ_CHECK(document.size() == length, QStringLiteral("%1 bytes read of %2").arg(document.size()).arg(length));
        FUZZ_CHECK(length <= 0xFFFF, QStringLiteral("a document of %1 bytes").arg(length));
        for (const QByteArray& sent : std::as_const(FSent))
            FUZZ_CHECK(document.contains(sent), "not in the document: " + Show(sent));
    }

    void writeMember()
    {
        const auto member = TFendrixMember(FInput.word() % FendrixMemberCount);
        const QVariant value = AnyValue(FInput);
        if (IsFendrixMethod(member))
            return;
        FDriver.set(member, value);
        const QVariant read = FDriver.get(member);
        const TFendrixType type = FendrixMemberInfo(member).type;
        if (type != TFendrixType::Variant)
            FUZZ_CHECK(read.metaType() == TypeOf(type),
                FendrixMemberName(member) + " reads as " + QString::fromLatin1(read.typeName()));
    }

    void normalise()
    {
        const QVariant value = AnyValue(FInput);
        for (TFendrixType type : {TFendrixType::Int, TFendrixType::Bool, TFendrixType::Currency, TFendrixType::Double,
                 TFendrixType::String, TFendrixType::DateTime, TFendrixType::Variant, TFendrixType::Bytes})
            CheckNormalised(type, value);
    }

    TFuzzBytes& FInput;
    TFendrix FDriver;
    bool FLinked = true;
    bool FOpen = false;
    int FItems = 0;
    QList<QByteArray> FSent;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    TFuzzBytes input(data, size);
    ResetEmuWorld(TEmuWorldConfig {});
    TSession(input).run();
    return 0;
}
