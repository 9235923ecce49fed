#pragma once
// Tags of fiscal documents: a tag's value as the caller gives it (TagType and the TagValue
// inputs), tags sent to the open document or to its last item, the composite-tag builder of a
// driver object (FNBeginSTLVTag, FNAddTag), the encoding of a tag (GetTagAsTLV), the tag
// dictionary (FNGetTagDescription) and the three fixed-tag calls.
#include "emulator/families/emuFN.h"

class TEmuCall;

namespace EmuTags {
// Reads the tag the call describes (TagNumber, TagType and the value input of that type).
// Refused (9) for a type the register does not take, and for a number or a value a TLV cannot
// hold (past two bytes each).
int ReadTag(const TEmuCall& call, TEmuFNTag& tag);
// A VLN: the decimal number, least significant byte first, in as few bytes as it needs.
QByteArray VlnBytes(const QString& number);
// An FVLN: one byte of decimal places, then the scaled number as a VLN.
QByteArray FvlnBytes(double value);
// The tags of a composite's value bytes as "tag=value" pairs joined by "; ".
QString CompositeText(const QByteArray& bytes);

struct TTagInfo {
    int type = 0;
    int maxLength = 0;
    const char* name = "";
};
// The dictionary entry of a tag; false for a tag it does not hold.
bool Describe(int tag, TTagInfo& info);
} // namespace EmuTags
