// Decoding a found fiscal document into report lines, and finding one in the emulated archive
// and decoding it through the driver.
#include "common/text/ReportLines.h"
#include "driver/Fendrix.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuTesting.h"
#include "pages/fiscal/FNDocument.h"

#include <benchmark/benchmark.h>

// The longest document: a re-registration report with every decoder and three reasons.
static void BM_DecodeReregistration(benchmark::State& state)
{
    TFNFoundDocument doc;
    doc.DocumentType = 11;
    doc.DateTime = QDateTime(QDate(2024, 5, 6), QTime(10, 0));
    doc.INN = QStringLiteral("123456789012");
    doc.INNOFD = QStringLiteral("7704211201");
    doc.KKTRegistrationNumber = QStringLiteral("0000000001012345");
    doc.TaxType = 0x21;
    doc.WorkMode = 0x0F;
    doc.WorkModeEx = 5;
    doc.RegistrationReasonCode = 3;
    doc.RegistrationReasonCodeEx = static_cast<int>(0x80000005u);
    for (auto _ : state) {
        QStringList lines;
        TReportLines report(lines);
        AddFoundDocument(report, doc);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_DecodeReregistration);

// FNFindDocument on the seeded archive, the result read and decoded, as the page does it.
static void BM_FindAndDecode(benchmark::State& state)
{
    ResetEmuWorld();
    TFendrix driver;
    driver.setDocumentNumber(3);
    for (auto _ : state) {
        driver.FNFindDocument();
        QStringList lines;
        TReportLines report(lines);
        AddFoundDocument(report, ReadFoundDocument(driver));
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_FindAndDecode);

int main(int argc, char** argv)
{
    SetFendrixBackendFactory(CreateEmulatorBackend);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
