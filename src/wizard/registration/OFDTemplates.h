#pragma once
// The settings folder of the wizard and its OFD parameter templates: XML files with the
// root element "OFDParams" and one child element per field.
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The folder "TestFendrix" in the shared application-data folder, created when missing.
QString GetSettingsDir();
// The templates folder inside the settings folder, created when missing.
QString GetTemplatesDir();

// The full paths of the files directly in the folder whose names match any of the masks
// (separated by ";"), in the order the system lists them. A folder that does not exist
// raises an error.
QStringList GetFiles(const QString& folder, const QString& masks);

// Element name and text of each field of a template, in the order they are written.
using TTemplateFields = QList<QPair<QString, QString>>;

// Reads the template file: every element below the root "OFDParams" by name. False (the
// fields untouched) when the root is absent; a file that is not well-formed XML or
// cannot be read raises an error.
bool LoadTemplate(const QString& fileName, QMap<QString, QString>& elements);
// Writes the fields as a template file (UTF-8, indented).
void SaveTemplate(const QString& fileName, const TTemplateFields& fields);

// The path under which a template chosen in the save dialog is written: the file the user
// chose, wherever it is (a name alone is taken as one in the templates folder). Only the name
// itself is checked: one a file cannot have, one the system reserves, or one without ".xml"
// raises an error saying why.
QString TemplateSavePath(const QString& folder, const QString& chosen);
