#include "Version.h"

#include "SystemUtils.h"

#include <QFileInfo>

// The build defines these from the project version; a part it leaves empty or undefined is 0.
#ifndef LUMIDOR_VERSION_MAJOR
#define LUMIDOR_VERSION_MAJOR
#endif
#ifndef LUMIDOR_VERSION_MINOR
#define LUMIDOR_VERSION_MINOR
#endif
#ifndef LUMIDOR_VERSION_PATCH
#define LUMIDOR_VERSION_PATCH
#endif
#ifndef LUMIDOR_VERSION_TWEAK
#define LUMIDOR_VERSION_TWEAK
#endif

TFileVersionInfo GetFileVersionInfo()
{
    // "(X + 0)" is 0 when X expands to nothing.
    return {static_cast<quint16>(LUMIDOR_VERSION_MAJOR + 0), static_cast<quint16>(LUMIDOR_VERSION_MINOR + 0),
        static_cast<quint16>(LUMIDOR_VERSION_PATCH + 0), static_cast<quint16>(LUMIDOR_VERSION_TWEAK + 0)};
}

QString GetFileVersionInfoStr(const TFileVersionInfo& info)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(info.MajorVersion)
        .arg(info.MinorVersion)
        .arg(info.Release)
        .arg(info.Build);
}

QString GetFileVersionInfoStr() { return GetFileVersionInfoStr(GetFileVersionInfo()); }

QString GetModuleVersion() { return GetFileVersionInfoStr(); }

QString GetModFileName() { return GetModuleFileName(); }

QString GetModulePath() { return QFileInfo(GetModFileName()).absolutePath() + u'/'; }
