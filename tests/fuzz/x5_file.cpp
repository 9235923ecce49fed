// The X5 profile's registration-parameter file holding the input's bytes, read as the X5 job
// reads it:
// - it is read, or refused with a Russian message naming the attribute (no other failure);
// - parameters read hold one tax system, and the extended work modes the flags give;
// - the attributes read, written into a file of the same form, read back the same.
#include "FuzzSupport.h"
#include "common/errors/Errors.h"
#include "common/platform/TextFile.h"
#include "wizard/registration/X5Files.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The three message openings that count as a file refused; any other EError message makes the
// check below abort the run.
bool Refusal(const QString& message)
{
    return message.startsWith(QStringLiteral("Не найден атрибут файла: "))
        || message.startsWith(QStringLiteral("Некорректное значение атрибута файла"))
        || message.startsWith(QStringLiteral("Некорректная система налогообложения: "));
}

QString Flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// The parameters as attribute lines of the file, one per attribute.
QStringList Lines(const TRegParams& p)
{
    // The lowest set bit among bits 0 to 5 gives the number written; for example, TaxSystem 4 (bit
    // 2) writes 2. With none of those bits set, the loop ends at 6.
    int taxSystem = 0;
    while (taxSystem < 6 && !TestBit(p.TaxSystem, taxSystem))
        ++taxSystem;
    // Each boolean goes out as "1" or "0" through Flag, and Agent bits 0 to 3 and WorkMode bits 3
    // to 5 each get a line of their own.
    return {
        QStringLiteral("наименование пользователя: ") + p.User,
        QStringLiteral("Адрес: ") + p.Address,
        QStringLiteral("ИНН пользователя: ") + p.INN,
        QStringLiteral("рег. номер ККТ: ") + p.RNM,
        QStringLiteral("системы налогообложения: ") + QString::number(taxSystem),
        QStringLiteral("Признак банковского агента: ") + Flag(TestBit(p.Agent, 0)),
        QStringLiteral("Признак банковского субагента: ") + Flag(TestBit(p.Agent, 1)),
        QStringLiteral("признак платежного агента: ") + Flag(TestBit(p.Agent, 2)),
        QStringLiteral("Признак платежного субагента: ") + Flag(TestBit(p.Agent, 3)),
        QStringLiteral("автономный режим: ") + Flag(p.IsAutonomous()),
        QStringLiteral("признак АС БСО: ") + Flag(TestBit(p.WorkMode, 4)),
        QStringLiteral("признак шифрования: ") + Flag(p.IsEncryption()),
        QStringLiteral("автоматический режим: ") + Flag(p.IsAutomatic()),
        QStringLiteral("признак услуги: ") + Flag(TestBit(p.WorkMode, 3)),
        QStringLiteral("признак расчетов в интернете: ") + Flag(TestBit(p.WorkMode, 5)),
        QStringLiteral("признак лотереи: ") + Flag(p.LotterySign),
        QStringLiteral("признак развозной торговли: ") + Flag(p.DeliveryTradeSign),
        QStringLiteral("признак продажи подакцизных товаров: ") + Flag(p.ExciseSign),
        QStringLiteral("признак проведения игр: ") + Flag(p.GameSign),
        QStringLiteral("признак платежный терминал: ") + Flag(p.PayTerminalSign),
        QStringLiteral("признак установки принтера в автомате: ") + Flag(p.PrinterInAutomat),
        QStringLiteral("место расчетов: ") + p.PayPlace,
        QStringLiteral("наименование ОФД: ") + p.OFDName,
        QStringLiteral("ИНН ОФД: ") + p.OFDINN,
        QStringLiteral("Сервер ОФД: ") + p.OFDServer,
        QStringLiteral("Порт: ") + QString::number(p.OFDPort),
    };
}

// Every parameter is put on one line joined by " | ", so two reads compare as one string and a
// mismatch shows both in full. TaxSystem, Agent, WorkMode and WorkModeEx appear as raw numbers, so
// a bit lost in the round trip shows.
QString Fields(const TRegParams& p)
{
    return QStringList {p.User, p.Address, p.INN, p.RNM, QString::number(p.TaxSystem), QString::number(p.Agent),
        QString::number(p.WorkMode), QString::number(p.WorkModeEx), Flag(p.LotterySign), Flag(p.DeliveryTradeSign),
        Flag(p.ExciseSign), Flag(p.GameSign), Flag(p.PayTerminalSign), Flag(p.PrinterInAutomat), p.PayPlace, p.OFDName,
        p.OFDINN, p.OFDServer, QString::number(p.OFDPort)}
        .join(QStringLiteral(" | "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    // The folder lives for the whole process, so each input rewrites the same file; Truncate drops
    // the tail of a longer earlier input.
    static QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("20240101_01_код_номер.txt"));
    {
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
            f.errorString());
    }
    TRegParams params;
    // Only EError is caught; any other exception escapes and ends the process.
    try {
        ReadX5RegParams(params, file);
    } catch (const EError& e) {
        FUZZ_CHECK(Refusal(e.message()), e.message());
        return 0;
    }
    // Exactly one of bits 0 to 7 must be set, and below 64 rules out bits 6 and 7. For example, 8
    // passes, while 3 and 64 fail.
    int taxSystems = 0;
    for (int bit = 0; bit < 8; ++bit)
        taxSystems += TestBit(params.TaxSystem, bit) ? 1 : 0;
    FUZZ_CHECK(taxSystems == 1 && params.TaxSystem < 64, QString::number(params.TaxSystem));
    // modes[bit] is the flag that bit `bit` of WorkModeEx must equal. For example, with only
    // GameSign set, WorkModeEx must be 2.
    const bool modes[] = {params.ExciseSign, params.GameSign, params.LotterySign, params.PrinterInAutomat};
    for (int bit = 0; bit < 4; ++bit)
        FUZZ_CHECK(TestBit(params.WorkModeEx, bit) == modes[bit], QString::number(params.WorkModeEx));
    FUZZ_CHECK(params.WorkModeEx < 16, QString::number(params.WorkModeEx));

    // Written as UTF-8 with its mark, so that every character read can be written.
    const QStringList lines = Lines(params);
    // A text holding unpaired surrogates could not pass through toUtf8 unchanged, so such
    // parameters skip the round trip instead of failing it.
    if (!lines.join(QString()).isValidUtf16())
        return 0;
    const QString copy = folder.filePath(QStringLiteral("copy.txt"));
    QFile out(copy);
    // The lines are joined and ended with CR LF, after the three bytes of the UTF-8 byte order
    // mark.
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && out.write("\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n") > 0,
        out.errorString());
    // Closing flushes the bytes before ReadX5RegParams opens the copy.
    out.close();
    TRegParams again;
    try {
        ReadX5RegParams(again, copy);
    } catch (const EError& e) {
        // FUZZ_CHECK(false, ...) always aborts, so the comparison below runs only when the copy
        // was read.
        FUZZ_CHECK(false, "the attributes written do not read back: " + e.message() + "\n" + lines.join('\n'));
    }
    FUZZ_CHECK(Fields(again) == Fields(params), Fields(params) + "\nread back as\n" + Fields(again));
    return 0;
}
