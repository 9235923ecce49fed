// The one table of groups and pages, in the order of the list and of each group's tabs. A new
// page is added as one CreatePage<T> entry in its group, at its place among the tabs, plus its
// include.
#include "PageTable.h"

#include "common/text/Texts.h"
#include "pages/device/fmuCashTotalizer.h"
#include "pages/device/fmuDB.h"
#include "pages/device/fmuDBSession.h"
#include "pages/device/fmuDeviceStatus.h"
#include "pages/device/fmuFullStatus.h"
#include "pages/device/fmuNonClearableSumm.h"
#include "pages/device/fmuTable.h"
#include "pages/device/fmuTaxOfficer.h"
#include "pages/device/fmuTaxOfficer2.h"
#include "pages/device/fmuTotalizers.h"
#include "pages/device/fmuWorkTotalizer.h"
#include "pages/fiscal/fmuFN.h"
#include "pages/fiscal/fmuFNAgent.h"
#include "pages/fiscal/fmuFNArchive.h"
#include "pages/fiscal/fmuFNCheckAttributes.h"
#include "pages/fiscal/fmuFNData.h"
#include "pages/fiscal/fmuFNFiscalization.h"
#include "pages/fiscal/fmuFNKTN.h"
#include "pages/fiscal/fmuFNKTN2.h"
#include "pages/fiscal/fmuFNOFD.h"
#include "pages/fiscal/fmuFNOperation.h"
#include "pages/fiscal/fmuFNOperation2.h"
#include "pages/fiscal/fmuFNTag.h"
#include "pages/fiscal/fmuMinimizeEF.h"
#include "pages/fiscal/fmuPrintCheckAttributeParams.h"
#include "pages/fiscal/fmuRNM.h"
#include "pages/printing/fmu2DBarcode.h"
#include "pages/printing/fmuFont.h"
#include "pages/printing/fmuIBMPrinter.h"
#include "pages/printing/fmuPDF417.h"
#include "pages/printing/fmuPresenter.h"
#include "pages/printing/fmuPrintAttribute.h"
#include "pages/printing/fmuPrintBarcode.h"
#include "pages/printing/fmuPrintBarcodePrinter.h"
#include "pages/printing/fmuPrintBuffer.h"
#include "pages/printing/fmuPrintHeader.h"
#include "pages/printing/fmuPrintImage.h"
#include "pages/printing/fmuPrintImage2.h"
#include "pages/printing/fmuPrintLine.h"
#include "pages/printing/fmuPrintOperations.h"
#include "pages/printing/fmuPrintTest.h"
#include "pages/printing/fmuPrintText.h"
#include "pages/printing/fmuTestEncoding.h"
#include "pages/receipts/fmuCashDrawer.h"
#include "pages/receipts/fmuReceipt.h"
#include "pages/receipts/fmuReports.h"
#include "pages/receipts/fmuTestMultiReceipt.h"
#include "pages/receipts/fmuTestReceipt.h"
#include "pages/receipts/fmuVornix.h"
#include "pages/receipts/fmuWares.h"
#include "pages/service/fmuAuthKey.h"
#include "pages/service/fmuCommand.h"
#include "pages/service/fmuConnection.h"
#include "pages/service/fmuConnectionTest.h"
#include "pages/service/fmuDateTime.h"
#include "pages/service/fmuExtendedService.h"
#include "pages/service/fmuFindDevice.h"
#include "pages/service/fmuFirmwareUpdate.h"
#include "pages/service/fmuLoader.h"
#include "pages/service/fmuLogicDevice.h"
#include "pages/service/fmuOrmelle.h"
#include "pages/service/fmuPrintServer.h"
#include "pages/service/fmuReadDump.h"
#include "pages/service/fmuReboot.h"
#include "pages/service/fmuResetSettings.h"
#include "pages/service/fmuSDCard.h"
#include "pages/service/fmuTest.h"
#include "pages/service/fmuTrevalt.h"
#include "pages/service/fmuWriteSerial.h"
#include "shell/Page.h"

// PageGroups builds the table once, in a function-local static, on the first call; every later
// call returns the same vector, so a caller may keep the reference for the rest of the run. GetRes
// is therefore evaluated only on that first call, and the titles stay as they were then.
const std::vector<TPageGroup>& PageGroups()
{
    // Twelve groups with 69 page entries in all, and each page type appears in exactly one group.
    // A page's group is decided here alone, not by the folder of its header: TfmCashDrawer comes
    // from pages/receipts but sits among the service pages, and TfmLoader, TfmWares and
    // TfmMinimizeEF are listed with TfmTable. The tabs follow the order written inside each
    // group's braces, not the order of the includes. The last group's title is a plain
    // QStringLiteral, not passed through GetRes as the other eleven are.
    static const std::vector<TPageGroup> groups = {
        {GetRes(QStringLiteral("Состояние")), {CreatePage<TfmDeviceStatus>, CreatePage<TfmFullStatus>}},
        {GetRes(QStringLiteral("ФН сервис")),
            {CreatePage<TfmFN>, CreatePage<TfmFNFiscalization>, CreatePage<TfmFNData>, CreatePage<TfmFNOFD>,
                CreatePage<TfmFNArchive>, CreatePage<TfmRNM>}},
        {GetRes(QStringLiteral("ФН чеки (ФФД 1.05-1.2)")),
            {CreatePage<TfmFNOperation>, CreatePage<TfmFNCheckAttributes>, CreatePage<TfmFNTag>,
                CreatePage<TfmFNOperation2>, CreatePage<TfmFNKTN>, CreatePage<TfmFNKTN2>, CreatePage<TfmFNAgent>}},
        {GetRes(QStringLiteral("Чеки (ФФД 1.0)")),
            {CreatePage<TfmReceipt>, CreatePage<TfmTestReceipt>, CreatePage<TfmTestMultiReceipt>}},
        {GetRes(QStringLiteral("Отчеты")), {CreatePage<TfmReports>}},
        {GetRes(QStringLiteral("Печать текста")),
            {CreatePage<TfmPrintText>, CreatePage<TfmPrintHeader>, CreatePage<TfmPrintAttribute>,
                CreatePage<TfmPrintBuffer>, CreatePage<TfmPrintOperations>, CreatePage<TfmPrintTest>,
                CreatePage<TfmTestEncoding>}},
        {GetRes(QStringLiteral("Печать графики")),
            {CreatePage<TfmPrintImage>, CreatePage<TfmPrintImage2>, CreatePage<TfmPrintBarcode>,
                CreatePage<TfmPrintBarcodePrinter>, CreatePage<TfmPrintLine>, CreatePage<Tfm2DBarcode>,
                CreatePage<TfmPDF417>}},
        {GetRes(QStringLiteral("Параметры устройства")),
            {CreatePage<TfmTable>, CreatePage<TfmTotalizers>, CreatePage<TfmCashTotalizer>,
                CreatePage<TfmWorkTotalizer>, CreatePage<TfmFont>, CreatePage<TfmWares>, CreatePage<TfmLoader>,
                CreatePage<TfmNonClearableSumm>, CreatePage<TfmPrintCheckAttributeParams>, CreatePage<TfmMinimizeEF>}},
        {GetRes(QStringLiteral("Сервис")),
            {CreatePage<TfmFirmwareUpdate>, CreatePage<TfmDateTime>, CreatePage<TfmWriteSerial>,
                CreatePage<TfmResetSettings>, CreatePage<TfmReadDump>, CreatePage<TfmCashDrawer>, CreatePage<TfmSDCard>,
                CreatePage<TfmTaxOfficer>, CreatePage<TfmTaxOfficer2>, CreatePage<TfmAuthKey>, CreatePage<TfmReboot>}},
        {GetRes(QStringLiteral("БД чеков")), {CreatePage<TfmDB>, CreatePage<TfmDBSession>}},
        {GetRes(QStringLiteral("Прочее")),
            {CreatePage<TfmExtendedService>, CreatePage<TfmConnectionTest>, CreatePage<TfmLogicDevice>,
                CreatePage<TfmFindDevice>, CreatePage<TfmPrintServer>, CreatePage<TfmOrmelle>, CreatePage<TfmPresenter>,
                CreatePage<TfmIBMPrinter>, CreatePage<TfmCommand>, CreatePage<TfmTrevalt>, CreatePage<TfmTest>,
                CreatePage<TfmConnection>}},
        {QStringLiteral("Vornix"), {CreatePage<TfmVornix>}},
    };
    // The static lives until the program's static objects are destroyed at exit, so the returned
    // reference stays valid for as long as anything during the run can use it.
    return groups;
}
