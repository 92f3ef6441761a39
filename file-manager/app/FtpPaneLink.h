// The FTP client for the panes' FTP mode: installs the maker that gives a
// pane list a clsFTP behind its FtpLink (call once at start-up; the tests
// call it too). Thread-safe; idempotent.
#pragma once

void InstallFtpPaneLink();
