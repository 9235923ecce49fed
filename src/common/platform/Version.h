#pragma once
// The program's own version (compiled in by the build) and the path of its file.
#include <QString>
#include <QtGlobal>

struct TFileVersionInfo {
    quint16 MajorVersion = 0;
    quint16 MinorVersion = 0;
    quint16 Release = 0;
    quint16 Build = 0;
};

// The version the program was built with; all zeros when the build gave none.
TFileVersionInfo GetFileVersionInfo();
// "major.minor.release.build".
QString GetFileVersionInfoStr(const TFileVersionInfo& info);
QString GetFileVersionInfoStr();
QString GetModuleVersion();

// The full path of the program file, and its folder with a trailing "/".
QString GetModFileName();
QString GetModulePath();
