// Resource ids of the station.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_FASTBOOT_DIALOG 102
#define IDR_MAINFRAME 127
#define IDI_ABOUT 133
#define IDC_IMEI_EDIT 1001
#define IDM_ABOUTBOX 0x0010
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
