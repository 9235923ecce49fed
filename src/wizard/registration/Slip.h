#pragma once
// Fixed-width text lines for the registration summary on screen and on paper.
#include <QString>
#include <QStringList>

struct TRegParams;

class TSlip {
public:
    explicit TSlip(int width) : FWidth(width) { }

    const QStringList& Lines() const { return FLines; }
    int Width() const { return FWidth; }
    void SetWidth(int width) { FWidth = width; }
    // Width of the name column of a name-value line when the lines are not right-aligned.
    void SetWidth2(int width) { FWidth2 = width; }
    void SetRightAligned(bool value) { FRightAligned = value; }
    void Clear() { FLines.clear(); }

    // Adds the text as one centred line, or wrapped at the width (no line for an empty text).
    void AddStr(const QString& text, bool centred = false);
    // One name-value line: value at the right edge when right-aligned, else as AddPair2.
    void AddPair(const QString& name, const QString& value);
    // Name padded to the name column, ": " and the value, as one line.
    void AddPair2(const QString& name, const QString& value);

private:
    QStringList FLines;
    int FWidth = 0;
    int FWidth2 = 0;
    bool FRightAligned = false;
};

// Name of a re-registration reason code 1..4; empty for any other code.
QString ReRegistrationReasonName(int code);
// Name of a fiscal document format version code 0..4; empty for any other code.
QString FFDVersionName(int code);
// Appends the heading of the extended reasons for changing the registration data and one line
// per bit set in the mask that has a reason (common/text/ReasonCodes).
void AddReasonCodesEx(TSlip& slip, quint32 mask);
// Appends the registration text of the parameters (with the report header when asked).
void BuildRegistrationSlip(TSlip& slip, bool header, const TRegParams& params);
// The same for the controller's registration parameters.
void BuildRegistrationSlip(TSlip& slip, bool header);
