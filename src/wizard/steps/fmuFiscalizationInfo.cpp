/*
 * Step after registration. On show it reads the registration result and the fiscal-table texts
 * into the controller's parameters. It then fills the memo with a right-aligned slip as wide as
 * font 1's printable line. The buttons print the memo's lines with a feed and, when the model has
 * a cutter, a cut; save them as text; or, only in X5 mode, save an X5 registration report named
 * from the date, document type, factory code and serial.
 */
#include "fmuFiscalizationInfo.h"

#include "common/errors/Dialogs.h"
#include "common/platform/TextFile.h"
#include "common/widgets/FormBuilder.h"
#include "driver/BusyRetry.h"
#include "driver/Fendrix.h"
#include "driver/FiscalTable.h"
#include "driver/ModelParams.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/registration/X5Files.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>

using namespace Layouting;
using namespace wizard;

namespace {
constexpr int DefaultLineWidth = 40;
constexpr int FeedLines = 8;
const QString TextFilter = QStringLiteral("*.txt (*.txt);;*.* (*)");

// The lines shown in the read-only memo.
QStringList ShownLines(const QPlainTextEdit* memo) { return memo->toPlainText().split(u'\n'); }
} // namespace

int PrintWidthChars()
{
    TFendrix& driver = Driver();
    driver.setFontType(1);
    CheckResult(driver.GetFontMetrics());
    const int charWidth = driver.CharWidth();
    // For example a print width of 576 and a character width of 12 give 48 characters; a character
    // width of 0 gives 40 rather than a division by zero.
    return charWidth == 0 ? DefaultLineWidth : driver.PrintWidth() / charWidth;
}

TfmFiscalizationInfo::TfmFiscalizationInfo(QWidget* parent)
    : TParamPage(parent), lbl1(NewLabel(this, "lbl1")), Memo(NewMemo(this, "Memo", true)),
      btnPrintReceipt(NewButton(this, "btnPrintReceipt", QStringLiteral("Распечатать чек для регистрации в ЛК ОФД"),
          [this] { btnPrintReceiptClick(); })),
      btnSave(NewButton(this, "btnSave", QStringLiteral("Сохранить..."), [this] { btnSaveClick(); })),
      btnSaveX5(NewButton(this, "btnSaveX5", QStringLiteral("Сохранить в формате X5..."), [this] { btnSaveX5Click(); }))
{
    btnSaveX5->hide(); // shown by the show for the X5 profile
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Column {
        lbl1,
        Memo,
        Row {btnPrintReceipt, btnSave, btnSaveX5, st},
        QStringLiteral("Необходимо зарегистрировать ККТ в личном кабинете ОФД"),
        QStringLiteral("Для продолжения нажмите \"Далее\""),
    }
        .margins(16)
        .attachTo(this);
}

void TfmFiscalizationInfo::ReadFiscalizationResult()
{
    TDisconnectGuard disconnect;
    TFendrix& driver = Driver();
    TRegParams& p = Controller().RegParams;
    CheckResult(driver.WaitForPrinting());
    CheckResult(driver.FNGetSerial());
    p.FNSerial = driver.SerialNumber();
    CheckResult(driver.FNGetFiscalizationResult());
    // The date part of one property and the time part of the other are joined into one timestamp.
    p.DateTime = QDateTime(driver.Date().date(), driver.Time().time());
    p.INN = driver.INN().trimmed();
    p.RNM = driver.KKTRegistrationNumber().trimmed();
    p.TaxSystem = static_cast<quint8>(driver.TaxType());
    p.WorkMode = static_cast<quint8>(driver.WorkMode());
    p.ReasonCode = driver.RegistrationReasonCode();
    p.DocNumber = driver.DocumentNumber();
    p.FiscalSign = driver.FiscalSignAsString();
    using namespace FiscalTable;
    // These register texts replace whatever the earlier steps collected, so the slip and the saved
    // files show the register's values.
    const TRegistrationTexts texts
        = ReadRegistrationTexts({KKTSerial, Cashier, User, Address, OFDName, OFDUrl, OFDINN});
    p.KKTSerial = texts.KKTSerial;
    p.Cashier = texts.Cashier;
    p.User = texts.User;
    p.Address = texts.Address;
    p.OFDName = texts.OFDName;
    p.OFDUrl = texts.OFDUrl;
    p.OFDINN = texts.OFDINN;
    // The register version is fixed text, not read from the device.
    p.VersionKKT = QStringLiteral("001");
    // 1 marks a first registration and 2 a re-registration; btnSaveX5Click also puts this type
    // into the X5 file name.
    p.DocType = p.FirstTime ? 1 : 2;
}

void TfmFiscalizationInfo::FormShow()
{
    // The result is read first because the slip below is built from the parameters it fills.
    ReadFiscalizationResult();
    const bool firstTime = Controller().RegParams.FirstTime;
    FSlip.Clear();
    FSlip.SetWidth(PrintWidthChars());
    FSlip.SetRightAligned(true);
    lbl1->setText(firstTime ? QStringLiteral("Произведена фискализация ККТ со следующими параметрами:")
                            : QStringLiteral("Произведена перерегистрация ККТ со следующими параметрами:"));
    Memo->clear();
    BuildRegistrationSlip(FSlip, true);
    Memo->setPlainText(FSlip.Lines().join(u'\n'));
    // Visibility is set on each show, so the X5 button follows the controller's current X5 mode.
    btnSaveX5->setVisible(Controller().X5Mode);
}

void TfmFiscalizationInfo::btnPrintReceiptClick()
{
    TDisconnectGuard disconnect;
    TFendrix& driver = Driver();
    // The printed lines are the memo's text, so the receipt matches what is shown, with one print
    // call per line.
    for (const QString& line : ShownLines(Memo)) {
        driver.setStringForPrinting(line);
        // A busy register gets a short pause and another try; the last answer is not checked.
        CallRetrying(RetryPolicies::PrintLine, [&] { return driver.PrintString(); });
    }
    // Eight lines are fed before waiting for printing to end and cutting.
    driver.setStringQuantity(FeedLines);
    CheckResult(driver.FeedDocument());
    CheckResult(driver.WaitForPrinting());
    driver.setCutType(true);
    driver.setModelParamNumber(ModelParam::CapCutterPresent);
    CheckResult(driver.ReadModelParamValue());
    // The cut is sent only when the model parameter for a cutter reads true.
    if (driver.ModelParamValue().toBool())
        driver.CutCheck();
}

void TfmFiscalizationInfo::btnSaveClick()
{
    const QString fileName = Dialogs().saveFile({}, QStringLiteral("Fiscalization"), TextFilter, QStringLiteral("txt"));
    // An empty file name saves nothing.
    if (!fileName.isEmpty())
        SaveLinesToFile(ShownLines(Memo), fileName);
}

void TfmFiscalizationInfo::btnSaveX5Click()
{
    const TRegParams& p = Controller().RegParams;
    const QString fileName = ChooseX5SaveFile(X5FileName(p.DateTime.date(), p.DocType, p.X5FactoryCode, p.KKTSerial));
    if (!fileName.isEmpty())
        SaveX5RegReport(p, fileName);
}

void TfmFiscalizationInfo::Next() { Controller().NextPageClass = TPageClass("TfmFinalMessage"); }
