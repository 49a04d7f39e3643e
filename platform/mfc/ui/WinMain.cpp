// The layer's program entry, linked into every program that uses
// CWinApp (kept in its own object file so tests with their own main do
// not get it).
#include "WinApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return AfxWinMain(instance); }
