// A font file holding the input's bytes, loaded into the register as the fonts page loads
// it: it is taken, and the register's hash of the loaded font is the CRC-32 of exactly those
// bytes, in eight capital hex digits; a new font replaces it.
#include "FuzzSupport.h"
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"

#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

using enum TFendrixMember;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    static QTemporaryDir folder;
    ResetEmuWorld(TEmuWorldConfig {});
    TFendrix driver;
    for (const qsizetype length : {qsizetype(size), qsizetype(size / 2)}) {
        const QString file = folder.filePath(QStringLiteral("font%1.bin").arg(length));
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && f.write(reinterpret_cast<const char*>(data), length) == length,
            f.errorString());
        f.close();
        driver.setFileName(file);
        FUZZ_CHECK(driver.LoadFont() == 0, driver.ResultCodeDescription());
        FUZZ_CHECK(driver.ReadFontHash() == 0, driver.ResultCodeDescription());
        const quint32 crc = quint32(crc32(crc32(0L, Z_NULL, 0), data, uInt(length)));
        const QString expected = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
        FUZZ_CHECK(driver.FontHashHex() == expected, driver.FontHashHex() + " for " + expected);
    }
    return 0;
}
