/*
 * Classifies a scanned marking code by its length and, for a DataMatrix code, walks the
 * application identifiers it contains. parse_gs1 zeroes the description and picks the kind from
 * the length; any other length goes to parse_datamatrix. That function gathers digits until
 * gs1_check_ai_size says the AI is complete, then lets gs1_process_ai record where the element
 * starts and report how far to skip. Two tables drive this: AI lengths by leading digits, and the
 * fixed or maximum data length of each AI. GetGTIN runs the parser over a text and cuts the GTIN
 * out of it.
 */
#include "gs1_parser.h"

#include <QByteArray>

#include <cstring>

namespace {

// One row for each AI prefix whose AI has more than two digits: the two leading digits and the
// AI's total digit count. A GS1_END row ends the table.
struct gs1_tag_size_desc {
    quint16 first_digits;
    quint8 len;
};

// With is_fixed set the data has exactly len characters; otherwise len is the most it may have
// before a group separator or the next AI.
struct gs1_tag_desc {
    quint16 tag;
    quint8 is_fixed;
    quint8 len;
};

constexpr quint16 GS1_END = 0xFFFF;

constexpr gs1_tag_size_desc gs1_tag_sizes[] = {
    {24, 3},
    {25, 3},
    {40, 3},
    {41, 3},
    {70, 4},
    {80, 4},
    {GS1_END, 0},
};

constexpr gs1_tag_desc gs1_tags[] = {
    {0, 1, 18},
    {1, 1, 14},
    {2, 1, 14},
    {10, 0, 20},
    {11, 1, 6},
    {13, 1, 6},
    {15, 1, 6},
    {17, 0, 6},
    {21, 0, 20},
    {240, 0, 30},
    {250, 0, 30},
    {253, 0, 30},
    {30, 0, 8},
    {37, 0, 8},
    {402, 1, 17},
    {410, 1, 13},
    {411, 1, 13},
    {412, 1, 13},
    {413, 1, 13},
    {414, 1, 13},
    {7003, 0, 10},
    {8005, 0, 6},
    {91, 0, 4},
    {92, 0, 88},
    {93, 0, 4},
    {94, 1, 1},
    {GS1_END, 0, 0},
};

// Row counts that include the GS1_END rows (26 tags plus end, 6 sizes plus end); the lookups stop
// at whichever limit comes first.
constexpr int MAX_TAG_ROWS = 27;
constexpr int MAX_SIZE_ROWS = 7;
// A cap on the characters examined in one variable-length element; the longest row allows 88, so
// the row's length ends the scan first.
constexpr int MAX_ELEMENT_SCAN = 128;

// gs1_process_ai's error marks; any result >= 0 is the number of characters to skip.
constexpr int AI_UNKNOWN = -1;
constexpr int AI_BAD_ELEMENT = -3;

const gs1_tag_desc* find_tag(unsigned ai)
{
    for (int i = 0; i < MAX_TAG_ROWS && gs1_tags[i].tag != GS1_END; ++i)
        if (gs1_tags[i].tag == ai)
            return &gs1_tags[i];
    return nullptr;
}

// Only AI 21 and AI 8005 keep their data length; every other AI is ignored here.
void gs1_post_process_ai(unsigned ai, TMarkingDesc& desc, int size)
{
    if (ai == 21)
        desc.serial_size = quint16(size);
    else if (ai == 8005)
        desc.up_size = quint16(size);
}

// Records the element of ai whose data starts at p; returns the characters to skip,
// 0 to end the parse, or an error mark.
int gs1_process_ai(unsigned ai, const quint8* code, int length, int p, TMarkingDesc& desc)
{
    const gs1_tag_desc* row = find_tag(ai);
    if (!row)
        return AI_UNKNOWN;
    // p is where the data starts, so the offset lies two characters before it.
    const auto offset = quint16(p - 2);
    switch (ai) {
    case 0:
        desc.is_sscc_present = true;
        desc.kiz_id_offset = offset;
        break;
    case 1:
        desc.is_gtin_present = true;
        desc.kiz_id_offset = offset;
        break;
    case 17:
        desc.is_expdate_present = true;
        desc.expdate_offset = offset;
        break;
    case 21:
        desc.is_serial_present = true;
        desc.serial_offset = offset;
        break;
    case 91:
        desc.is_crypto_asymmetric = true;
        desc.kpkiz_id_offset = offset;
        break;
    case 8005: desc.up_offset = offset; break;
    // AI 92 and AI 93 end the parse: a result of 0 makes parse_datamatrix stop with GS1_OK, and
    // nothing after them is read.
    case 92: desc.kpkiz_sign_offset = offset; return 0;
    case 93:
        desc.is_crypto_symmetric = true;
        desc.kpkiz_id_offset = offset;
        return 0;
    default: break;
    }
    // Fixed-length data has no separator, so the next AI starts right after len characters.
    if (row->is_fixed) {
        gs1_post_process_ai(ai, desc, row->len);
        return row->len;
    }
    // Example: AI 10 (at most 20) with data "AB" followed by the separator. j reaches 2 at the
    // separator, so 2 is recorded and 3 is returned, which makes the skip include the separator.
    for (int j = 0; j < MAX_ELEMENT_SCAN; ++j) {
        if (p + j >= length) {
            // The code ends inside the element: the element ends there.
            if (j == 0)
                return AI_BAD_ELEMENT;
            gs1_post_process_ai(ai, desc, j);
            return j;
        }
        if (code[p + j] == quint8(GS1_GROUP_SEPARATOR)) {
            if (j == 0)
                return AI_BAD_ELEMENT;
            gs1_post_process_ai(ai, desc, j);
            return j + 1;
        }
        if (j == row->len) {
            // Full length without a separator: the next AI follows directly.
            gs1_post_process_ai(ai, desc, j);
            return j;
        }
    }
    return AI_BAD_ELEMENT;
}

int parse_datamatrix(const quint8* code, int length, TMarkingDesc& desc)
{
    // count is the number of digits read of the current AI and value is their number; i moves one
    // digit at a time.
    int i = 0;
    int count = 0;
    unsigned value = 0;
    while (i < length) {
        const quint8 c = code[i];
        if (c < '0' || c > '9')
            return GS1_BAD_AI;
        const unsigned digit = c - '0';
        if (count == 0) {
            value = digit;
            count = 1;
            ++i;
            continue;
        }
        value = value * 10 + digit;
        // The AI is complete once its digit count matches what its leading digits ask for. For
        // "01", value 1 at count 2 matches the default of 2. For "240", value 24 asks for 3, so
        // reading goes on to the third digit.
        if (gs1_check_ai_size(value) != count + 1) {
            ++count;
            ++i;
            continue;
        }
        ++i;
        const int n = gs1_process_ai(value, code, length, i, desc);
        if (n == AI_UNKNOWN)
            return GS1_BAD_AI;
        if (n == AI_BAD_ELEMENT)
            return GS1_BAD_ELEMENT;
        if (n == 0)
            return GS1_OK;
        i += n;
        count = 0;
    }
    // Running out of input between elements, or inside an unfinished AI, still returns GS1_OK.
    return GS1_OK;
}

} // namespace

int gs1_check_ai_size(unsigned v)
{
    // Four-digit values are cut by 100 and three-digit values by 10, so only the two leading
    // digits are compared. For example, 7003 becomes 70, which gives 4. A prefix not in the table
    // means a two-digit AI.
    if (v >= 1000)
        v /= 100;
    const unsigned prefix = v < 100 ? v : v / 10;
    for (int i = 0; i < MAX_SIZE_ROWS && gs1_tag_sizes[i].first_digits != GS1_END; ++i)
        if (gs1_tag_sizes[i].first_digits == prefix)
            return gs1_tag_sizes[i].len;
    return 2;
}

int parse_gs1(const quint8* code, quint16 length, TMarkingDesc& desc)
{
    // Every field starts at zero, so flags not set later read false and offsets read 0.
    std::memset(&desc, 0, sizeof desc);
    // The kind follows from the length alone; only codes of other lengths are parsed as AIs.
    switch (length) {
    case 8: desc.data_type = GS1_TYPE_EAN8; return GS1_OK;
    case 13: desc.data_type = GS1_TYPE_EAN13; return GS1_OK;
    case 14: desc.data_type = GS1_TYPE_ITF14; return GS1_OK;
    case 20:
        // A 20-character code needs hyphens at indexes 2 and 9.
        if (code[2] != '-' || code[9] != '-')
            return GS1_BAD_FUR_CODE;
        desc.data_type = GS1_TYPE_FUR;
        return GS1_OK;
    case 29:
        desc.data_type = GS1_TYPE_DATAMATRIX;
        // A 29-character code is taken as a tobacco code without reading any AIs.
        desc.is_crypto_tobacco = true;
        return GS1_OK;
    default: desc.data_type = GS1_TYPE_DATAMATRIX; return parse_datamatrix(code, length, desc);
    }
}

QString GetGTIN(const QString& text)
{
    constexpr int GTIN_LENGTH = 14;
    // Longer texts are no marking code: the code length is a 16-bit number.
    if (text.size() <= 7 || text.size() > 0xFFFF)
        return {};
    QByteArray bytes(text.size(), '\0');
    // Only the low byte of each character is kept, which leaves ASCII text unchanged.
    for (int i = 0; i < text.size(); ++i)
        bytes[i] = char(text.at(i).unicode() & 0xFF);
    TMarkingDesc desc;
    if (parse_gs1(reinterpret_cast<const quint8*>(bytes.constData()), quint16(bytes.size()), desc) != GS1_OK
        || desc.data_type != GS1_TYPE_DATAMATRIX)
        return {};
    // A tobacco code starts with its GTIN. Otherwise the GTIN is the 14 characters after the two
    // characters at kiz_id_offset; if neither AI 00 nor AI 01 was found, that offset stays 0.
    if (desc.is_crypto_tobacco)
        return text.left(GTIN_LENGTH);
    return text.mid(desc.kiz_id_offset + 2, GTIN_LENGTH);
}
