// Resource numbers of the Win32 login dialog, shared by its resource script
// and its code. The buttons are the system's IDOK and IDCANCEL.
#pragma once

#define IDD_LOGIN 100
#define IDC_SERVER_NAME 1001
#define IDC_USER_NAME 1002
#define IDC_PASSWORD 1003
#define IDC_USER_NAME_LABEL 1010
#define IDC_PASSWORD_LABEL 1011
#define IDC_SERVER_NAME_LABEL 1012
