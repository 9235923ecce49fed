// The tags family: tags sent to the last item, the composite-tag builder of each driver object,
// a tag's TLV encoding, the tag dictionary and the fixed-tag calls (customer's and sender's
// e-mail, the user's attribute).
#include "emulator/families/emuTags.h"

#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuReceipts.h"

#include <QStringDecoder>

#include <cmath>

using enum TFendrixMember;

namespace {

// The dictionary: tag, type, maximum length and name. Tag 1209 (the format version) has type 4,
// which no tag list of the programs offers.
const struct {
    // Tag number matched by Describe with a linear scan; each number appears at most once, so the
    // first match is the only one.
    int tag;
    EmuTags::TTagInfo info;
} Dictionary[] = {
    {1005, {7, 256, "Адрес оператора перевода"}},
    {1008, {7, 64, "Телефон или электронный адрес покупателя"}},
    {1016, {7, 12, "ИНН оператора перевода"}},
    {1021, {7, 64, "Кассир"}},
    {1026, {7, 64, "Наименование оператора перевода"}},
    {1044, {7, 24, "Операция платежного агента"}},
    {1057, {0, 1, "Признак агента"}},
    {1073, {7, 19, "Телефон платежного агента"}},
    {1074, {7, 19, "Телефон оператора по приему платежей"}},
    {1075, {7, 19, "Телефон оператора перевода"}},
    {1082, {3, 6, "Телефон поставщика"}},
    {1084, {8, 328, "Дополнительный реквизит пользователя"}},
    {1085, {7, 64, "Наименование дополнительного реквизита пользователя"}},
    {1086, {7, 256, "Значение дополнительного реквизита пользователя"}},
    {1117, {7, 64, "Адрес электронной почты отправителя чека"}},
    {1171, {7, 19, "Телефон поставщика"}},
    {1173, {0, 1, "Тип коррекции"}},
    {1174, {8, 292, "Основание для коррекции"}},
    {1177, {7, 256, "Описание коррекции"}},
    {1178, {6, 4, "Дата совершения корректируемого расчета"}},
    {1179, {7, 32, "Номер предписания налогового органа"}},
    {1192, {7, 16, "Дополнительный реквизит чека"}},
    {1203, {7, 12, "ИНН кассира"}},
    {1209, {4, 1, "Номер версии ФФД"}},
    {1222, {0, 1, "Признак агента по предмету расчета"}},
    {1223, {8, 512, "Данные агента"}},
    {1224, {8, 512, "Данные поставщика"}},
    {1225, {7, 256, "Наименование поставщика"}},
    {1226, {7, 12, "ИНН поставщика"}},
    {1227, {7, 256, "Покупатель (клиент)"}},
    {1228, {7, 12, "ИНН покупателя (клиента)"}},
    {1235, {8, 300, "Сведения об оплате в безналичном порядке"}},
    {1236, {0, 1, "Признак способа оплаты безналичными"}},
    {1237, {7, 256, "Идентификаторы безналичной оплаты"}},
    {1238, {7, 256, "Дополнительные сведения о безналичной оплате"}},
    {1243, {7, 10, "Дата рождения покупателя (клиента)"}},
    {1244, {7, 3, "Гражданство"}},
    {1245, {7, 2, "Код вида документа, удостоверяющего личность"}},
    {1246, {7, 64, "Данные документа, удостоверяющего личность"}},
    {1254, {7, 256, "Адрес покупателя (клиента)"}},
    {1256, {8, 1024, "Сведения о покупателе (клиенте)"}},
    {1260, {8, 384, "Отраслевой реквизит предмета расчета"}},
    {1261, {8, 384, "Отраслевой реквизит чека"}},
    {1262, {7, 3, "Идентификатор ФОИВ"}},
    {1263, {7, 10, "Дата документа основания"}},
    {1264, {7, 32, "Номер документа основания"}},
    {1265, {7, 256, "Значение отраслевого реквизита"}},
    {1270, {8, 144, "Операционный реквизит чека"}},
    {1271, {0, 1, "Идентификатор операции"}},
    {1272, {7, 64, "Данные операции"}},
    {1273, {6, 4, "Дата, время операции"}},
};

// Encodes text in code page 866, the same code page ValueText decodes type 7 values from; the user
// attribute's name and value are built with it.
QByteArray Cp866(const QString& text)
{
    QStringEncoder encoder("IBM866");
    return encoder.encode(text);
}

// A TLV's tag number and its value's length are two bytes each: a tag or a value past them
// cannot be sent, and is refused rather than written as another.
constexpr int MaxTlvField = 0xFFFF;

// Both limits come from the two-byte header fields; a negative tag is refused too. A length of
// exactly 65535 is still accepted.
bool FitsTlv(int number, qsizetype length) { return number >= 0 && number <= MaxTlvField && length <= MaxTlvField; }

// Each entry is a four-byte header (tag, then length) followed by the value. For example, a 3-byte
// value under tag 1008 adds 7 bytes. The caller must already have checked both numbers with
// FitsTlv.
void AppendTlv(QByteArray& tlv, int tag, const QByteArray& value)
{
    tlv += IntToBin(qint64(tag), 2);
    tlv += IntToBin(qint64(value.size()), 2);
    tlv += value;
}

// The composite being built by a driver object: its tag and the TLV of the tags added so far.
struct TEmuCompositeState : TEmuObjectState {
    // The backend is unused; the constructor exists so the object's state can be created on
    // demand. Each driver object has its own builder, so two objects can build composites at the
    // same time.
    explicit TEmuCompositeState(TEmuBackend&) { }
    int tag = 0;
    bool open = false;
    QByteArray tlv;
};

TEmuCompositeState& Composite(const TEmuCall& call) { return call.object().state<TEmuCompositeState>(); }

TEmuFNState& FN(TEmuCall& call) { return call.device().state<TEmuFNState>(); }

// Attaches a tag to the open document or, for `item`, to its last item.
int Attach(TEmuCall& call, const TEmuFNTag& tag, bool item)
{
    // Tags go to the device's fiscal-storage state, which is shared by every driver object on that
    // device.
    TEmuFNState& s = FN(call);
    if (s.openDocument == 0)
        return EmuCode::FNWrongState;
    if (!FitsTlv(tag.number, EmuFN::TagBytes(tag).size()))
        return EmuCode::FNBadParameter;
    // The tag number and its encoded bytes are passed to the call only after both checks pass, so
    // a refused tag leaves them untouched.
    call.inputInt(quint32(tag.number), 2);
    call.input(EmuFN::TagBytes(tag));
    if (item)
        return EmuReceipts::AttachToLastItem(call.device(), tag);
    // Document tags are collected here in the order they are sent; item tags are handled by the
    // receipts family instead.
    s.openTags << tag;
    return EmuCode::Ok;
}

int DoSendTagOperation(TEmuCall& call)
{
    TEmuFNTag tag;
    if (const int code = EmuTags::ReadTag(call, tag))
        return code;
    return Attach(call, tag, true);
}

int DoBeginSTLVTag(TEmuCall& call)
{
    TEmuCompositeState& c = Composite(call);
    // Starting a new composite discards any tags added since the previous begin, even if that
    // composite was never sent.
    c.tag = call.inInt(TagNumber);
    c.open = FitsTlv(c.tag, 0);
    c.tlv.clear();
    return c.open ? EmuCode::Ok : EmuCode::FNBadParameter;
}

int DoAddTag(TEmuCall& call)
{
    TEmuCompositeState& c = Composite(call);
    if (!c.open)
        return EmuCode::FNWrongState;
    TEmuFNTag tag;
    if (const int code = EmuTags::ReadTag(call, tag))
        return code;
    // The composite's value must still fit its own TLV.
    const QByteArray value = EmuFN::TagBytes(tag);
    // The check counts the four-byte header of the new entry. For example, with 65000 bytes
    // already added, a 600-byte value gives 65604, which is refused, and the builder keeps its
    // earlier contents.
    if (!FitsTlv(c.tag, c.tlv.size() + 4 + value.size()))
        return EmuCode::FNBadParameter;
    AppendTlv(c.tlv, tag.number, value);
    return EmuCode::Ok;
}

// Sends the object's composite (type 8) and closes the builder.
int SendComposite(TEmuCall& call, bool item)
{
    TEmuCompositeState& c = Composite(call);
    if (!c.open)
        return EmuCode::FNWrongState;
    const TEmuFNTag tag {c.tag, 8, c.tlv};
    if (const int code = Attach(call, tag, item))
        return code;
    // The builder closes only after a successful attach. A refused send, for example with no open
    // document, leaves it open so the same composite can be sent again.
    c.open = false;
    c.tlv.clear();
    return EmuCode::Ok;
}

int DoSendSTLVTag(TEmuCall& call) { return SendComposite(call, false); }
int DoSendSTLVTagOperation(TEmuCall& call) { return SendComposite(call, true); }

int DoGetTagAsTLV(TEmuCall& call)
{
    QByteArray tlv;
    // For type 8 the encoding comes from this object's builder, not from the call's value fields.
    // The builder stays open, so it can still be sent afterwards.
    if (call.inInt(TagType) == 8) {
        const TEmuCompositeState& c = Composite(call);
        if (!c.open)
            return EmuCode::BadArgument;
        AppendTlv(tlv, c.tag, c.tlv);
    } else {
        TEmuFNTag tag;
        // Unlike the send calls, this one reports any read failure as BadArgument.
        if (EmuTags::ReadTag(call, tag) != EmuCode::Ok)
            return EmuCode::BadArgument;
        AppendTlv(tlv, tag.number, EmuFN::TagBytes(tag));
    }
    call.out(TLVDataHex, StrToHex(tlv));
    return EmuCode::Ok;
}

int DoGetTagDescription(TEmuCall& call)
{
    const int number = call.inInt(TagNumber);
    // The number is passed to the call before the lookup, so it is recorded even for a tag the
    // dictionary lacks.
    call.inputInt(quint32(number), 2);
    EmuTags::TTagInfo info;
    if (!EmuTags::Describe(number, info))
        return EmuCode::FNBadParameter;
    call.out(TagType, info.type);
    call.out(TagValueLength, info.maxLength);
    call.out(TagDescription, QString::fromUtf8(info.name));
    return EmuCode::Ok;
}

int SendString(TEmuCall& call, int number, const QString& value)
{
    return Attach(call, TEmuFNTag {number, 7, value}, false);
}

int DoSendCustomerEmail(TEmuCall& call) { return SendString(call, 1008, call.inString(CustomerEmail)); }
int DoSendSenderEmail(TEmuCall& call) { return SendString(call, 1117, call.inString(EmailAddress)); }

int DoSendUserAttribute(TEmuCall& call)
{
    QByteArray tlv;
    // Builds tag 1084 as a composite of 1085 (name) and 1086 (value). Attach's size check covers
    // only the composite as a whole.
    AppendTlv(tlv, 1085, Cp866(call.inString(UserAttributeName)));
    AppendTlv(tlv, 1086, Cp866(call.inString(UserAttributeValue)));
    return Attach(call, TEmuFNTag {1084, 8, tlv}, false);
}

// A value read back from TLV bytes by the dictionary's type of its tag.
QString ValueText(int tag, const QByteArray& value)
{
    EmuTags::TTagInfo info;
    // A tag missing from the dictionary is treated as type 9 and shown as hex, as are types 4, 5
    // and anything else without its own case.
    const int type = EmuTags::Describe(tag, info) ? info.type : 9;
    switch (type) {
    case 0:
    case 1:
    case 2:
    // The whole value is read as one integer from byte 1. Type 3 values from VlnBytes are stored
    // least significant byte first.
    case 3: return QString::number(BinToInt(value, 1, int(value.size())));
    case 6:
        // The value is taken as seconds since the epoch and formatted in local time.
        return QDateTime::fromSecsSinceEpoch(BinToInt(value, 1, int(value.size())))
            .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    case 7: {
        QStringDecoder decoder("IBM866");
        return decoder.decode(value);
    }
    // A nested composite is expanded recursively and wrapped in braces.
    case 8: return QStringLiteral("{") + EmuTags::CompositeText(value) + QStringLiteral("}");
    default: return StrToHex(value);
    }
}

} // namespace

namespace EmuTags {

int ReadTag(const TEmuCall& call, TEmuFNTag& tag)
{
    // Number and type are always read. Which value field is read depends on the type, and types 4,
    // 10 and anything outside the listed cases are refused.
    tag.number = call.inInt(TagNumber);
    tag.type = call.inInt(TagType);
    switch (tag.type) {
    case 0:
    case 1:
    case 2: tag.value = call.inInt(TagValueInt); break;
    case 3:
        // The number as text, or its bytes as the tags page sends them.
        if (call.wasWritten(TagValueVLN) && !call.writtenLater(TagValueBin, TagValueVLN))
            tag.value = call.inString(TagValueVLN);
        else
            tag.value = QString::number(
                BinToInt(call.in<QByteArray>(TagValueBin), 1, int(call.in<QByteArray>(TagValueBin).size())));
        break;
    case 5: tag.value = call.in<QByteArray>(TagValueBin); break;
    case 6: tag.value = call.in<QDateTime>(TagValueDateTime); break;
    case 7: tag.value = call.inString(TagValueStr); break;
    case 9: tag.value = call.in<QByteArray>(TagValueBin); break;
    case 11:
        // Type 11 is stored as type 9 with its FVLN bytes already encoded, so the rest of the code
        // never sees type 11.
        tag.type = 9;
        tag.value = FvlnBytes(call.in<double>(TagValueFVLND));
        break;
    default: return EmuCode::FNBadParameter;
    }
    // Applying the size check here also covers tags read for GetTagAsTLV and for the composite
    // builder.
    return FitsTlv(tag.number, EmuFN::TagBytes(tag).size()) ? EmuCode::Ok : EmuCode::FNBadParameter;
}

QByteArray VlnBytes(const QString& number)
{
    // Text that does not parse as an unsigned number yields 0, which still produces a single zero
    // byte because the loop runs at least once.
    quint64 value = number.trimmed().toULongLong();
    QByteArray bytes;
    do {
        // Bytes are written least significant first, with no leading zeros. For example, "300"
        // (0x12C) gives 2C 01.
        bytes += char(value & 0xFF);
        value >>= 8;
    } while (value != 0);
    return bytes;
}

QByteArray FvlnBytes(double value)
{
    // Three decimal places are enough for the quantities a receipt carries.
    const quint64 scaled = quint64(std::llround(std::fabs(value) * 1000.0));
    // The leading byte 3 is the count of decimal places. For example, 1.5 scales to 1500 and gives
    // 03 DC 05; the value's sign is dropped by fabs.
    return QByteArray(1, char(3)) + VlnBytes(QString::number(scaled));
}

QString CompositeText(const QByteArray& bytes)
{
    QStringList parts;
    // A trailing remainder shorter than a four-byte header is ignored. A length that runs past the
    // end yields only the bytes that remain.
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        // BinToInt takes 1-based positions, hence the +1 for the tag and +3 for the length.
        const int tag = int(BinToInt(bytes, int(at) + 1, 2));
        const qsizetype length = BinToInt(bytes, int(at) + 3, 2);
        parts << QStringLiteral("%1=%2").arg(tag).arg(ValueText(tag, bytes.mid(at + 4, length)));
        at += 4 + length;
    }
    return parts.join(QStringLiteral("; "));
}

bool Describe(int tag, TTagInfo& info)
{
    for (const auto& entry : Dictionary)
        if (entry.tag == tag) {
            info = entry.info;
            return true;
        }
    return false;
}

} // namespace EmuTags

void RegisterEmuTags(TEmuMethodTable& table)
{
    constexpr const char* family = "tags";
    // Calls added with addRegister carry a number as their fourth argument. Begin, add and
    // GetTagAsTLV are added with addDriver and carry none.
    table.addRegister(family, FNSendTagOperation, DoSendTagOperation, 0xFF4D);
    table.addDriver(family, FNBeginSTLVTag, DoBeginSTLVTag);
    table.addDriver(family, FNAddTag, DoAddTag);
    table.addRegister(family, FNSendSTLVTag, DoSendSTLVTag, 0xFF0C);
    table.addRegister(family, FNSendSTLVTagOperation, DoSendSTLVTagOperation, 0xFF4D);
    table.addDriver(family, GetTagAsTLV, DoGetTagAsTLV);
    table.addRegister(family, FNGetTagDescription, DoGetTagDescription, 0xFF0C);
    table.addRegister(family, FNSendCustomerEmail, DoSendCustomerEmail, 0xFF0C);
    table.addRegister(family, FNSendSenderEmail, DoSendSenderEmail, 0xFF0C);
    table.addRegister(family, FNSendUserAttribute, DoSendUserAttribute, 0xFF0C);
}
