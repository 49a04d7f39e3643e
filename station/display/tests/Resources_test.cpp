// The station's resources as windres built them: the Chinese texts reach
// the program as the UTF-16 of their code-page-936 bytes.
#include "resource.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// FALSE leaves every message to the dialog manager's default handling, so the template is tested
// without any dialog code of the station.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Returns a resource's raw bytes as UTF-16 units, so that texts inside it can be searched for; the
// result is empty when the resource is not found.
std::u16string Resource(UINT id, LPCWSTR type) {
  HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (!r) return u"";
  const DWORD size = SizeofResource(nullptr, r);
  const void* p = LockResource(LoadResource(nullptr, r));
  // An odd last byte is dropped: 7 bytes would give 3 units and a copy of 6 bytes.
  std::u16string out(size / 2, u'\0');
  std::memcpy(&out[0], p, out.size() * 2);
  return out;
}

TEST(StationResources, SystemMenuTextIsTheAboutItem) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the text inside the resource and
  // returns its length. That text need not end with a NUL, so the comparison below builds its
  // string from n.
  const int n = LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(n)),
            u"\u5173\u4e8e Quarnet(&A)...");
}

TEST(StationResources, DialogTemplatesCarryCaptionsAndFont) {
  // Type 5 is RT_DIALOG, spelled out in wide form because the macro itself follows the UNICODE
  // setting.
  const std::u16string main = Resource(IDD_FASTBOOT_DIALOG, MAKEINTRESOURCEW(5));
  ASSERT_FALSE(main.empty());
  EXPECT_NE(main.find(u"Quarnet"), std::u16string::npos);
  EXPECT_NE(main.find(u"\u5b8b\u4f53"), std::u16string::npos);
  const std::u16string about = Resource(IDD_ABOUTBOX, MAKEINTRESOURCEW(5));
  EXPECT_NE(about.find(u"\u5173\u4e8e Quarnet"), std::u16string::npos);
  EXPECT_NE(about.find(u"\u5b8b\u4f53"), std::u16string::npos);
}

TEST(StationResources, MainDialogHasTheHiddenDigitsOnlyScannerField) {
  HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_FASTBOOT_DIALOG), nullptr,
                                &NoDialogProc, 0);
  // The test runs on a display of its own: no dialog is a broken template.
  ASSERT_NE(dlg, nullptr) << "CreateDialogParamA failed, error " << GetLastError();
  const LONG style = GetWindowLongA(dlg, GWL_STYLE);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  HWND edit = GetDlgItem(dlg, IDC_IMEI_EDIT);
  ASSERT_NE(edit, nullptr);
  const LONG es = GetWindowLongA(edit, GWL_STYLE);
  EXPECT_FALSE(es & WS_VISIBLE);
  EXPECT_TRUE(es & ES_NUMBER);
  EXPECT_TRUE(es & WS_TABSTOP);
  DestroyWindow(dlg);
}

TEST(StationResources, Icons) {
  // LoadIcon returns shared icons, which must not be destroyed, so nothing is released here.
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME)), nullptr);
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_ABOUT)), nullptr);
}

}  // namespace
