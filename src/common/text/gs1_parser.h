#pragma once
// Kind of a scanned marking code and, for a GS1 DataMatrix code, the application
// identifiers (AIs) it holds and where they start. Pure computation, no state.
#include <QString>
#include <QtGlobal>

#pragma pack(push, 1)
struct TMarkingDesc {
    bool is_gtin_present;
    bool is_sscc_present;
    bool is_serial_present;
    bool is_crypto_symmetric;
    bool is_crypto_asymmetric;
    bool is_crypto_asymmetric_short;
    bool is_crypto_tobacco;
    bool is_expdate_present;
    bool is_crypto_asymmetric_short_legacy;
    quint16 kpkiz_id_offset;
    quint16 kpkiz_sign_offset;
    quint16 kiz_id_offset;
    quint16 expdate_offset;
    quint16 serial_offset;
    quint16 serial_size;
    quint16 up_offset;
    quint16 up_size;
    quint16 data_type;
};
#pragma pack(pop)

// Kinds of code.
constexpr quint16 GS1_TYPE_EAN8 = 0x4508;
constexpr quint16 GS1_TYPE_EAN13 = 0x450D;
constexpr quint16 GS1_TYPE_ITF14 = 0x490E;
constexpr quint16 GS1_TYPE_FUR = 0x5246;
constexpr quint16 GS1_TYPE_DATAMATRIX = 0x444D;

// Results of parse_gs1.
constexpr int GS1_OK = 0;
constexpr int GS1_BAD_AI = 1; // a non-digit where an AI digit is expected, or an unknown AI
constexpr int GS1_BAD_ELEMENT = 3; // a variable-length element without data or without an end
constexpr int GS1_BAD_FUR_CODE = 5; // a 20-character code without its two hyphens

constexpr char GS1_GROUP_SEPARATOR = 0x1D;

// Number of digits of the AI that starts with the digits of v.
int gs1_check_ai_size(unsigned v);
// Describes the code (desc is zeroed first); returns one of the results above.
int parse_gs1(const quint8* code, quint16 length, TMarkingDesc& desc);
// The 14-character GTIN of a DataMatrix or tobacco code, or an empty text.
QString GetGTIN(const QString& text);
