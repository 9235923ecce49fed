/*
 * The receipt database page copies its fields into the driver's properties, calls a lookup or a
 * reprint, and shows the results in read-only fields and the memo. TDBSource creates the serial
 * number and path fields and their panel, and the session page uses it too. Prepare runs before
 * each driver call, so results of an earlier search never stay next to a new one.
 */
#include "pages/device/fmuDB.h"

#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/ReportMemo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Layouting;

TDBSource::TDBSource(QWidget* page)
    : edtSerialNumber(NewEdit(page, "edtSerialNumber")), edtDBFilePath(NewEdit(page, "edtDBFilePath"))
{ }

// Both texts are copied as they stand, empty ones included.
void TDBSource::CopyTo(TDriver& driver) const
{
    driver.setDBFilePath(edtDBFilePath->text());
    driver.setSerialNumber(edtSerialNumber->text());
}

// Only lays out the two edits made in the constructor, with a word-wrapped note below them. The
// caller places the returned widget in its own layout.
QWidget* TDBSource::Panel(QWidget* page) const
{
    QLabel* note = NewLabel(page, "lblNote",
        GetRes("* Поля можно не заполнять: тогда заводской номер ФН читается из подключенной ККТ, "
               "а путь к файлам БД берется из настройки драйвера \"Доп. параметры - БД чеков\"."));
    note->setWordWrap(true);
    return Column {
        Form {
            {GetRes("ЗН ФН*:"), edtSerialNumber},
            {GetRes("Путь к файлам БД*:"), edtDBFilePath},
        },
        note,
    }
        .margins(0)
        .emerge();
}

TfmDB::TfmDB(QWidget* parent)
    : TPage(parent), FSource(this), edtDocumentNumber(NewEdit(this, "edtDocumentNumber", QStringLiteral("0"))),
      edtFiscalSign(NewOutputEdit(this, "edtFiscalSign")), edtDateTime(NewOutputEdit(this, "edtDateTime")),
      edtSessionNumber(NewOutputEdit(this, "edtSessionNumber")), edtSumm(NewOutputEdit(this, "edtSumm")),
      Memo(NewReportMemo(this, "Memo"))
{
    setWindowTitle(GetRes("БД чеков"));
    Row {
        Column {
            FSource.Panel(this),
            Form {
                {GetRes("Номер ФД:"), edtDocumentNumber},
                {GetRes("ФП документа:"), edtFiscalSign},
                {GetRes("Дата и время ФД:"), edtDateTime},
                {GetRes("Номер смены:"), edtSessionNumber},
                {GetRes("Сумма чека:"), edtSumm},
            },
            GetRes("Текст документа:"),
            Memo,
        },
        Column {
            NewButton(this, "btnDBFindDocument", GetRes("Найти документ"), [this] { btnDBFindDocumentClick(); }),
            NewButton(this, "btnDBFindDocumentDBPrintDocument", GetRes("Найти и распечатать документ"),
                [this] { btnDBFindDocumentDBPrintDocumentClick(); }),
            st,
        },
    }
        .attachTo(this);
}

void TfmDB::Prepare(TDriver& driver)
{
    for (QLineEdit* edit : {edtFiscalSign, edtDateTime, edtSessionNumber, edtSumm})
        edit->clear();
    Memo->clear();
    // The document number is read fresh on every click, so an edit takes effect on the next
    // search.
    driver.setDocumentNumber(StrToInt(edtDocumentNumber->text()));
    FSource.CopyTo(driver);
}

void TfmDB::ShowStamp(TDriver& driver)
{
    edtFiscalSign->setText(driver.FiscalSignAsString());
    // Date and time come from two driver properties: the date part of one and the time part of the
    // other are joined into one value before formatting.
    edtDateTime->setText(DateOrTimeStr(QDateTime(driver.Date().date(), driver.Time().time())));
}

void TfmDB::btnDBFindDocumentClick()
{
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    Prepare(d);
    Check(d.DBFindDocument());
    ShowStamp(d);
    edtSessionNumber->setText(QString::number(d.SessionNumber()));
    // The total is converted to a double before it is formatted as text.
    edtSumm->setText(FloatToStr(d.Summ1().toDouble()));
    Memo->setPlainText(d.StringForPrinting());
}

void TfmDB::btnDBFindDocumentDBPrintDocumentClick()
{
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    Prepare(d);
    // A reprint fills only the fiscal sign and date and time. Session, total and text stay empty
    // from Prepare.
    Check(d.DBPrintDocument());
    ShowStamp(d);
}
