/*
 * Page that prints document parts through the driver: the title with a chosen name and number, a
 * fixed title ten times with a wait after each, the header, the advertising text, and the end of a
 * document with or without that text. Only the single title shows a result, the open document
 * number.
 */
#include "pages/printing/fmuPrintHeader.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

using namespace Layouting;

// The document number field takes any int and is sent unchanged.
TfmPrintHeader::TfmPrintHeader(QWidget* parent)
    : TPage(parent), edtDocumentName(NewEdit(this, "edtDocumentName", GetRes("Заголовок документа"))),
      seDocumentNumber(
          NewSpin(this, "seDocumentNumber", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0)),
      edtOpenDocumentNumber(NewOutputEdit(this, "edtOpenDocumentNumber")),
      chkFinishDocumentMode(NewCheckBox(this, "chkFinishDocumentMode", GetRes("С рекламным текстом"), true))
{
    setWindowTitle(GetRes("Клише"));
    Column {
        Form {
            {GetRes("Заголовок:"), edtDocumentName},
            {GetRes("Номер документа:"), seDocumentNumber},
            {GetRes("Сквозной номер:"), edtOpenDocumentNumber},
        },
        Row {
            NewButton(this, "btnPrintDocumentTitle", GetRes("Печать заголовка"), [this] { PrintDocumentTitle(); }),
            NewButton(this, "btnPrintDocumentTitle2", GetRes("Печать заголовка 2"), [this] { PrintDocumentTitle2(); }),
            st,
        },
        Row {
            NewButton(this, "btnPrintCliche", GetRes("Печать клише"),
                [this] {
                    // The header and the advertising text are sent with no result check.
                    TPageBracket bracket(*this);
                    bracket.driver().PrintCliche();
                }),
            NewButton(this, "btnPrintTrailer", GetRes("Печать рекламного текста"),
                [this] {
                    TPageBracket bracket(*this);
                    bracket.driver().PrintTrailer();
                }),
            st,
        },
        Row {NewButton(this, "btnFinishDocument", GetRes("Конец документа"), [this] { FinishDocument(); }),
            chkFinishDocumentMode, st},
        st,
    }
        .attachTo(this);
}

void TfmPrintHeader::PrintDocumentTitle()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setDocumentNumber(seDocumentNumber->value());
    driver.setDocumentName(edtDocumentName->text());
    // On success the register's open document number is shown; on any error the field is cleared,
    // so no older number stays.
    if (driver.PrintDocumentTitle() == 0)
        edtOpenDocumentNumber->setText(QString::number(driver.OpenDocumentNumber()));
    else
        edtOpenDocumentNumber->clear();
}

void TfmPrintHeader::PrintDocumentTitle2()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setDocumentNumber(123);
    driver.setDocumentName(QStringLiteral("Doc"));
    // At most ten titles are printed, with number 123 and name "Doc"; the loop stops at the first
    // nonzero result, and a failed title skips its wait.
    for (int i = 0; i < 10; ++i)
        if (driver.PrintDocumentTitle() != 0 || driver.WaitForPrinting() != 0)
            break;
}

void TfmPrintHeader::FinishDocument()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Ticked sends mode 1 (with advertising text), unticked sends 0.
    driver.setFinishDocumentMode(chkFinishDocumentMode->isChecked() ? 1 : 0);
    driver.FinishDocument();
}
