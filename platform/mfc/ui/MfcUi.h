// The class-library layer of the station's window: include this one.
#pragma once

#include "CString.h"
#include "Dialog.h"
#include "Edit.h"
#include "Gdi.h"
#include "WinApp.h"
#include "Wnd.h"
