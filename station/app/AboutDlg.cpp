/*
 * Builds the dialog from the IDD_ABOUTBOX resource; it adds no message handlers.
 */
#include "AboutDlg.h"

#include "resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

QN_BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
QN_END_MESSAGE_MAP()
