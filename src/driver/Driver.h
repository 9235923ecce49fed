#pragma once
// TDriver: the process-wide driver object of the test bench and the helpers that several
// pages share. Every helper works on the same object and leaves its inputs in the driver's
// properties, so the result panel shows the result of the last call a helper made.
#include "driver/Fendrix.h"
#include "driver/ModelParams.h"

#include <memory>

class TDriver : public TFendrix {
public:
    using TFendrix::TFendrix;

    // Tables, over the one table access (TableAccess.h). The checked reads map the fiscal and
    // the OFD table (CorrectTableNumber) and set the row before the table; ReadTableDef and
    // WriteTableInt use the number unchanged. Checked helpers end the handler silently.
    int ReadTableInt(int ATableNumber, int ARowNumber, int AFieldNumber);
    QString ReadTableStr(int ATableNumber, int ARowNumber, int AFieldNumber);
    // Never aborts: a non-zero result gives ADefValue.
    int ReadTableDef(int ATableNumber, int ARowNumber, int AFieldNumber, int ADefValue);
    void WriteTableInt(int ATable, int ARow, int AField, int AValue);
    // The fiscal table -> model parameter FSTableNumber, the OFD table -> OFDTableNumber, any
    // other number unchanged (LogicalTables.h).
    int CorrectTableNumber(int ANumber);

    // Model parameters (checked). ReadIntParam raises EError when the value is not an integer.
    int ReadIntParam(int ParamID);
    bool ReadBoolParam(int ParamID);
#define DRIVER_PARAM_GETTER_Bool(Name) bool Name();
#define DRIVER_PARAM_GETTER_Int(Name) int Name();
#define DRIVER_PARAM_GETTER(Name, Id, Type) DRIVER_PARAM_GETTER_##Type(Name)
    MODEL_PARAMS_WITH_GETTER(DRIVER_PARAM_GETTER)
#undef DRIVER_PARAM_GETTER
#undef DRIVER_PARAM_GETTER_Bool
#undef DRIVER_PARAM_GETTER_Int
    // True for the models of the second type (by GetModelID).
    bool IsModelType2();

    // Tags of fiscal documents: TagNumber, then TagType, then the value; the call is checked.
    void AddTagByte(int ATag, int AValue);
    void AddTagVLN(int ATag, const QString& AValue);
    void AddTagUnixTime(int ATag, const QDateTime& AValue);
    void AddTagStr(int ATag, const QString& AValue);
    void SendTagStr(int ATag, const QString& AValue);
    void SendTagStrOperation(int ATag, const QString& AValue);
    void SendTagUnixTime(int ATag, const QDateTime& AValue);
    void SendTagUnixTimeOperation(int ATag, const QDateTime& AValue);
    void BeginSTLVTag(int ATag);
    void SendSTLVTag(int ATag);
    void SendSTLVTagOperation(int ATag);

    // Characters per line of a font; Password is the system administrator's during the query
    // and is restored on every way out. 40 when the font gives no usable width.
    int GetPrintStringWidth(int AFont);
    // Font 0: the driver wraps. Other fonts: lines split at line breaks and cut to the font's
    // width, each piece printed with up to 5 tries while the register is busy (80, 75).
    void PrintText(const QString& AStr, int AFont);

    // Raw command bytes through ExchangeBytes (BinaryConversion 1, TransferBytes as hex text);
    // the result is returned unchecked. The second form also gives the answer bytes.
    int SendCommand(const QByteArray& ABytes);
    int SendCommand(const QByteArray& ABytes, QByteArray& AResponse);

    // The amount as text: two decimals with the user's separator when PointPosition is true,
    // otherwise the whole units truncated toward zero.
    QString AmountToStr(Currency Value);

private:
    template <typename Fn> void SendTag(int ATag, int ATagType, TFendrixMember AMethod, Fn setValue);
    void SendSTLV(int ATag, TFendrixMember AMethod);
    QVariant ModelParamVariant(int ParamID);
};

// The process-wide driver object is shared: Driver() hands out the current object, and
// whoever holds the handle keeps that object alive, so an operation (a handler, a worker)
// that started with an object ends on it even when the program lets go of it meanwhile.
using TDriverRef = std::shared_ptr<TDriver>;

// The current process-wide object, created on first use. A creation failure raises EError
// with the prefix "Ошибка создания объекта драйвера: "; nothing is kept, the next call retries.
TDriverRef Driver();
// True while the program holds a process-wide object.
bool DriverExists();
// Drops the program's own reference: the object goes once the last operation using it has
// ended, and the next Driver() creates a new one.
void FreeDriver();
// A non-zero result ends the running handler by a silent abort.
void Check(int ResultCode);
