#pragma once
// The model parameters: what a register model has and how it numbers its tables. A program
// reads one by its number (ModelParamNumber, ReadModelParamValue, ModelParamValue); each is a
// flag or an integer. The lists below are the one vocabulary: ModelParam names every number,
// TDriver has a getter of the same name for every parameter of the first list, and the
// emulated register serves each parameter as the kind given here.
#include <optional>

// Name, number and kind (Bool or Int) of the parameters TDriver has a getter for.
#define MODEL_PARAMS_WITH_GETTER(X)                                                                                    \
    X(CapJrnSensor, 1, Bool)                                                                                           \
    X(CapJrnOpticalSensor, 2, Bool)                                                                                    \
    X(CapJrnLeverSensor, 3, Bool)                                                                                      \
    X(CapRecSensor, 4, Bool)                                                                                           \
    X(CapRecOpticalSensor, 5, Bool)                                                                                    \
    X(CapRecLeverSensor, 6, Bool)                                                                                      \
    X(CapSlpDocumentHiSensor, 7, Bool)                                                                                 \
    X(CapSlpDocumentLoSensor, 8, Bool)                                                                                 \
    X(CapCoverSensor, 9, Bool)                                                                                         \
    X(CapEKLZOverflowSensor, 10, Bool)                                                                                 \
    X(CapTaxCalc, 11, Bool)                                                                                            \
    X(TaxCalcField, 12, Int)                                                                                           \
    X(CapCashDrawerAsPresenter, 13, Bool)                                                                              \
    X(CapCashDrawerSensor, 14, Bool)                                                                                   \
    X(CapPrsPaperInSensor, 15, Bool)                                                                                   \
    X(CapPrsPaperOutSensor, 16, Bool)                                                                                  \
    X(CapPresenter, 17, Bool)                                                                                          \
    X(CapPresenterCommands, 18, Bool)                                                                                  \
    X(CapBillAcceptor, 19, Bool)                                                                                       \
    X(CapSlip, 20, Bool)                                                                                               \
    X(CapNonfiscalDocument, 21, Bool)                                                                                  \
    X(CapJournal, 22, Bool)                                                                                            \
    X(CapTaxKeyboard, 23, Bool)                                                                                        \
    X(Font1Width, 24, Int)                                                                                             \
    X(Font2Width, 25, Int)                                                                                             \
    X(SwapLineBytes, 26, Bool)                                                                                         \
    X(FirstDrawLine, 27, Int) /* the first line of the graphics buffer */                                              \
    X(CapTrevalt, 28, Bool) /* the T family, which keeps some settings in tables of its own */                         \
    X(InnDigitCount, 29, Int)                                                                                          \
    X(RnmDigitCount, 30, Int)                                                                                          \
    X(GetModelID, 32, Int)                                                                                             \
    X(CapEJournal, 34, Bool)                                                                                           \
    X(GetCapEJournal, 34, Bool)                                                                                        \
    X(CapCutterPresent, 35, Bool) /* the register cuts its paper */                                                    \
    X(DefaultTaxPassword, 36, Int)                                                                                     \
    X(DefaultSysPassword, 37, Int)                                                                                     \
    X(LongRnmDigitCount, 38, Int)                                                                                      \
    X(LongSerialDigitCount, 39, Int)                                                                                   \
    X(CapTaxPasswordLock, 40, Bool)                                                                                    \
    X(CapInnLeadingZeros, 41, Bool)                                                                                    \
    X(CapRnmLeadingZeros, 42, Bool)                                                                                    \
    X(CapAltProtocol, 44, Bool)                                                                                        \
    X(CapWrapNonFiscalString, 45, Bool)                                                                                \
    X(CapWrapWithFontNonFiscapString, 46, Bool)                                                                        \
    X(CapWrapFiscalString, 47, Bool)                                                                                   \
    X(CapWrapWithFontFiscalString, 48, Bool)                                                                           \
    X(CapChiefCashier, 49, Bool)                                                                                       \
    X(CapLastPrintResult, 50, Bool)                                                                                    \
    X(CapLoadBlockGraphics, 51, Bool)                                                                                  \
    X(CapErrorDescription, 52, Bool)                                                                                   \
    X(MaxCmdLength, 53, Int)                                                                                           \
    X(CapPrintFlagsGraphics, 54, Bool)                                                                                 \
    X(MaxLineWidth, 55, Int)                                                                                           \
    X(CapSKNO, 57, Bool)                                                                                               \
    X(CapFN, 71, Bool)                                                                                                 \
    X(FSTableNumber, 72, Int) /* the fiscal table's physical number */

// The parameters read by their number alone.
#define MODEL_PARAMS_BY_NUMBER(X)                                                                                      \
    X(StornoCaptions, 31, Int) /* CorrectionCaptions: the storno operations are corrections */                         \
    X(OFDTableNumber, 73, Int) /* the OFD table's physical number, 0 without one */                                    \
    X(AutomatTableNumber, 75, Int) /* the automat number table's physical number */

#define MODEL_PARAMS(X) MODEL_PARAMS_WITH_GETTER(X) MODEL_PARAMS_BY_NUMBER(X)

namespace ModelParam {
#define MODEL_PARAM_NUMBER(Name, Number, Kind) constexpr int Name = Number;
MODEL_PARAMS(MODEL_PARAM_NUMBER)
#undef MODEL_PARAM_NUMBER

// The value of StornoCaptions that names the storno operations corrections.
constexpr int CorrectionCaptions = 3;
} // namespace ModelParam

enum class TModelParamKind { Bool, Int };

// The kind of a parameter; none for a number that names no parameter.
constexpr std::optional<TModelParamKind> ModelParamKind(int number)
{
#define MODEL_PARAM_KIND(Name, Number, Kind)                                                                           \
    if (number == Number)                                                                                              \
        return TModelParamKind::Kind;
    MODEL_PARAMS(MODEL_PARAM_KIND)
#undef MODEL_PARAM_KIND
    return std::nullopt;
}
