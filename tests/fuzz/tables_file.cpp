// A tables file (ImportTables) holding the input's bytes, loaded into the emulated register
// through the driver as the tables page does:
// - it is taken, or refused with a description that names the line; a file refused leaves
//   every table as it was;
// - what ExportTables writes is taken back as it is: exported, imported and exported again,
//   the tables give the same file, before the input's file was loaded and after.
#include "FuzzSupport.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"

#include <QFile>
#include <QTemporaryDir>

using enum TFendrixMember;

namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Show(const QByteArray& bytes) { return QString::fromUtf8(bytes.left(300)); }

// The tables as ExportTables writes them.
QByteArray Export(TFendrix& driver, const QString& path)
{
    QFile::remove(path);
    driver.setFileName(path);
    FUZZ_CHECK(driver.ExportTables() == 0, driver.ResultCodeDescription());
    return Bytes(path);
}

// An export reads back as itself.
void ExpectExportReadsBack(TFendrix& driver, const QString& folder, const QByteArray& before)
{
    const QString path = folder + QStringLiteral("/export.csv");
    const QByteArray exported = Export(driver, path);
    driver.setFileName(path);
    FUZZ_CHECK(driver.ImportTables() == 0, "an export is refused: " + driver.ResultCodeDescription());
    FUZZ_CHECK(Export(driver, path) == exported, QStringLiteral("an export imported changes the tables"));
    if (!before.isNull())
        FUZZ_CHECK(exported == before, QStringLiteral("the tables changed"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    static QTemporaryDir folder;
    ResetEmuWorld(TEmuWorldConfig {});
    TFendrix driver;
    driver.setPassword(30);
    const QByteArray before = Export(driver, folder.filePath(QStringLiteral("before.csv")));

    const QString file = folder.filePath(QStringLiteral("tables.csv"));
    {
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
            f.errorString());
    }
    driver.setFileName(file);
    const int code = driver.ImportTables();
    FUZZ_CHECK(driver.ResultCode() == code, QString::number(code));
    if (code != 0) {
        FUZZ_CHECK(driver.ResultCodeDescription().startsWith(QStringLiteral("Строка ")),
            driver.ResultCodeDescription()
                + "\nfile: " + Show(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
        ExpectExportReadsBack(driver, folder.path(), before);
        return 0;
    }
    ExpectExportReadsBack(driver, folder.path(), {});
    return 0;
}
