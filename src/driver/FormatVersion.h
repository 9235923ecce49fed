#pragma once
// The fiscal document format version as the register keeps it: a code, one per version. The
// tests below are the only comparisons of a code; a code above the latest known one (such as
// the wizard's 255, "not chosen") is no version and passes none of them.

namespace FormatVersion {
constexpr int FFD10Beta = 0; // 1.0 beta
constexpr int FFD10New = 1; // 1.0 new
constexpr int FFD105 = 2; // 1.05
constexpr int FFD11 = 3; // 1.1
constexpr int FFD12 = 4; // 1.2
constexpr int Latest = FFD12;
} // namespace FormatVersion

// Exactly 1.05 (the agent mask belongs to it alone).
constexpr bool IsFFD105(int code) { return code == FormatVersion::FFD105; }
constexpr bool IsFFD105OrLater(int code) { return code >= FormatVersion::FFD105 && code <= FormatVersion::Latest; }
constexpr bool IsFFD11OrLater(int code) { return code >= FormatVersion::FFD11 && code <= FormatVersion::Latest; }
constexpr bool IsFFD12OrLater(int code) { return code >= FormatVersion::FFD12 && code <= FormatVersion::Latest; }
