// The program folder, its fixed names, the settings file and the small file
// routines the rest of the system asks for paths.
#pragma once

#include "common/file_util.h"
#include "common/text.h"

#include <string>
#include <utility>

namespace bb {

// Fixed names under the program folder. Folder names end with the separator.
namespace names {
inline const std::string kSettingsFile = "QmBookini.ini";
inline const std::string kTemplateFolder = std::string("模板库") + kSep;
inline const std::string kTemplateDatabase = "模板库.mdb";
inline const std::string kUserFolder = std::string("userfile") + kSep;
inline const std::string kStyleFolder = std::string("style") + kSep;
inline const std::string kHelpFolder = std::string("help") + kSep;
inline const std::string kHelpFile = "Qoram标书制作说明书.chm";
inline const std::string kHelpManual = "index.html";  // the HTML manual's first page
inline const std::string kScratchSeedFolder = std::string("booktmp") + kSep;
inline const std::string kScratchSeedDatabase = "book.mdb";
inline const std::string kImportScratchFolder = std::string("~InPutTmp") + kSep;
inline const std::string kExportScratchFolder = std::string("~BakTmp") + kSep;
inline const std::string kSplashPicture = "QmStart.jpg";
inline const std::string kGenerationAnimation = "Makebook.avi";
inline const std::string kTempDocumentBase = "booktmp";
inline const std::string kTempDocumentExtension = ".doc";
inline const std::string kSettingsSection = "MobanDbcFilename";
inline const std::string kSettingsKey = "MobanDbcFilename";
} // namespace names

// The folder of the running executable, ending with the separator, unless
// another folder was set (the command-line tool's -P, the tests).
std::string programFolder();
void setProgramFolder(const std::string& folder);

std::string settingsFilePath();

// found is true when the stored entry differs from "-1".
std::pair<bool, std::string> readTemplateLibraryPath();
void writeTemplateLibraryPath(const std::string& databasePath);
// The template library folder for this start (may warn through the UI port).
std::string chooseTemplateLibraryFolder();

// Stores the word processor's major version; anything above 11 as 12.
void setWordVersion(int major);
int wordVersion(); // -1 until set

std::string helpFilePath();
// The HTML manual in the help folder; the help file stays beside it.
std::string helpManualPath();
// Opens the HTML manual with the desktop (its browser), or the help file when
// the manual is missing; says so when neither can be opened.
void openHelp();

// A free temporary document name in the program folder.
std::string tempDocumentPath();
// Replaces path with base + n + ext for the first n >= 1 that names no file;
// returns n.
int numberedFreeName(std::string& path);
// 0 on success, -1 when the source is missing or the copy failed.
int copyFileReplacing(const std::string& source, const std::string& target);
// Lists (mode 0), lists and deletes files (1), or also removes the emptied
// folders and the folder itself (2). `folder` ends with the separator.
void sweepFolder(const std::string& folder, int mode, TextList& files, TextList& folders);

} // namespace bb
