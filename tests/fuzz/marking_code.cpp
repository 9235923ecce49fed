// A marking code as the marking pages take it (scanned or typed), read by the code parser and
// sent to the emulated register:
// - the parser recognises it or refuses it, never more; the places it records lie within the
//   code, and a serial ends where the code does at the latest;
// - its GTIN (GetGTIN) is empty, or up to 14 characters of the code as they stand in it;
// - the register recognises the code as the parser does.
#include "FuzzSupport.h"
#include "common/numbers/Hex.h"
#include "common/text/gs1_parser.h"
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"

using enum TFendrixMember;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    const QByteArray code = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).left(0xFFFF);
    TMarkingDesc desc {};
    const int result = parse_gs1(reinterpret_cast<const quint8*>(code.constData()), quint16(code.size()), desc);
    FUZZ_CHECK(result == GS1_OK || result == GS1_BAD_AI || result == GS1_BAD_ELEMENT || result == GS1_BAD_FUR_CODE,
        QString::number(result));
    if (result == GS1_OK) {
        for (const quint16 offset : {desc.kiz_id_offset, desc.expdate_offset, desc.serial_offset, desc.up_offset,
                 desc.kpkiz_id_offset, desc.kpkiz_sign_offset})
            FUZZ_CHECK(offset == 0 || offset < code.size(), QStringLiteral("a place %1 past the code").arg(offset));
        // A serial (a variable length) ends where the code does at the latest.
        if (desc.is_serial_present)
            FUZZ_CHECK(desc.serial_offset + 2 + qsizetype(desc.serial_size) <= code.size(),
                QStringLiteral("a serial of %1 at %2").arg(desc.serial_size).arg(desc.serial_offset));
    }
    const QString text = QString::fromLatin1(code);
    const QString gtin = GetGTIN(text);
    FUZZ_CHECK(gtin.size() <= 14 && text.contains(gtin), gtin);
    if (!gtin.isEmpty())
        FUZZ_CHECK(result == GS1_OK && desc.data_type == GS1_TYPE_DATAMATRIX, gtin);

    ResetEmuWorld(TEmuWorldConfig {});
    TFendrix driver;
    driver.setBarCode(QStringLiteral("unused"));
    driver.setBarcodeHex(StrToHex(code));
    driver.setItemStatus(1);
    if (code.isEmpty()) {
        FUZZ_CHECK(driver.FNCheckItemBarcode() != 0, QStringLiteral("an empty code taken"));
        return 0;
    }
    FUZZ_CHECK(driver.FNCheckItemBarcode() == 0, driver.ResultCodeDescription());
    FUZZ_CHECK(driver.MarkingType() == (result == GS1_OK ? int(desc.data_type) : 0),
        QStringLiteral("the register says %1, the parser %2").arg(driver.MarkingType()).arg(desc.data_type));
    return 0;
}
