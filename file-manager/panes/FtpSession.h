// FTP session files: the six keys of one saved connection beside the
// settings file (<settings folder>/Zubrant/<name>.ftp), read for a pane and
// written for the session editor, with the password kept encrypted.
//
// Session files are mode 0600 and written with all six keys at once
// through SetProfileStrings (a safe save: the old file or the new one). "Pass" holds "enc:" and
// the hex of a random nonce and the libsodium secretbox of the password,
// under a random key of this account kept in "session.key" (mode 0600)
// in the same folder; a value without "enc:" is an older clear password,
// read as it is and encrypted at the next save. A key missing from the
// file reads empty ("21" for Port). All calls are thread-safe; nothing is
// cached; failures are results, with no alerts beyond those of the
// settings file functions (Settings.h).
#pragma once

#include <SupportDefs.h>

#include <string>

// The record a pane keeps for its FTP connection.
struct FtpSessionRecord {
  std::string name;  // the session file name without its last extension
  std::string host;
  std::string user;
  std::string pass;      // in clear, in memory only
  std::string localDir;  // the local folder shown beside the FTP pane
  std::string startDir;  // the remote folder opened after login
  int32 port = 0;        // leading digits of "Port"; 0 when none
};

// The six keys in the order they are written.
extern const char* const kFtpSessionKeys[6];  // Host Port User Pass RemoteDir LocalDir

// The editor's texts, in the order of kFtpSessionKeys.
struct FtpSessionFields {
  std::string values[6];
};

// A session name that can be a file name: not empty, no "/", no leading
// ".", no control byte, at most 200 bytes.
bool IsValidSessionName(const std::string& name);
// A value that can stand on one line: no CR, LF or NUL.
bool IsValidSessionValue(const std::string& value);

// Reads <sessionFile> (a name ending in ".ftp") into `record`; false (the
// record holding what could be read) when the file is missing or the
// stored password cannot be decrypted (it then reads empty).
bool ReadFtpSession(const char* sessionFile, FtpSessionRecord* record);
// The six texts of a session file as the editor shows them (the password
// decrypted); a missing key leaves its text as it was.
void LoadFtpSessionFields(const char* sessionFile, FtpSessionFields* fields);
// Writes the six keys of session `name` (file name + ".ftp"), the file
// mode 0600 before the keys are written. False, with nothing written, for
// an invalid name or value, when the key file cannot be made or when the
// keys could not be written.
bool WriteFtpSession(const std::string& name, const FtpSessionFields& fields);

// The stored form of a password and back: EncryptSessionPassword false
// when the key file cannot be read or made; DecryptSessionPassword false
// for a value that is not "enc:" + a well-formed box under this key.
bool EncryptSessionPassword(const std::string& clear, std::string* stored);
bool DecryptSessionPassword(const std::string& stored, std::string* clear);
// The stored value checks without a key file: true when `stored` has the
// "enc:" form with a whole nonce and authenticator (used by the reader and
// its fuzz target).
bool ParseSessionBox(const std::string& stored, std::string* bytes);
