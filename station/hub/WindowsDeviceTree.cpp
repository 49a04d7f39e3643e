// The device tree over Windows: SetupAPI, the configuration manager,
// StringFromCLSID and the hub driver's device controls.
#include "DeviceTree.h"

#include <cfgmgr32.h>
#include <objbase.h>
#include <setupapi.h>
#include <winioctl.h>
#include <usbioctl.h>

#include <cstddef>
#include <cstring>

namespace station {
namespace {

// These checks stop the build if a constant in DeviceTree.h differs from the Windows headers;
// otherwise the numbering would read wrong bytes or send wrong control codes. ToGuid also depends
// on this first one, as it copies raw bytes.
static_assert(sizeof(DeviceGuid) == sizeof(GUID), "GUID layout");
static_assert(sizeof(USB_NODE_INFORMATION) == kNodeInformationSize, "node information record");
static_assert(offsetof(USB_NODE_INFORMATION, u.HubInformation.HubDescriptor.bNumberOfPorts) ==
                  kNodeInfoNumberOfPorts,
              "port count field");
// Only offsets are checked for this record: kNodeConnectionInformationSize includes room for
// pipes, so it need not equal the structure's size.
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, ConnectionIndex) == kConnInfoConnectionIndex, "index");
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceIsHub) == kConnInfoDeviceIsHub, "hub flag");
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION, ConnectionStatus) == kConnInfoConnectionStatus, "status");
// Two ULONGs and one WCHAR, 4 + 4 + 2 = 10, which holds only while the structure is packed.
static_assert(sizeof(USB_NODE_CONNECTION_DRIVERKEY_NAME) == kDriverKeyNameRecordSize, "driver key record");
static_assert(offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, ActualLength) == kDriverKeyActualLength, "length");
static_assert(offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, DriverKeyName) == kDriverKeyName, "name");
static_assert(IOCTL_USB_GET_NODE_INFORMATION == kIoctlUsbGetNodeInformation, "control code");
static_assert(IOCTL_USB_GET_NODE_CONNECTION_INFORMATION == kIoctlUsbGetNodeConnectionInformation, "control code");
static_assert(IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME == kIoctlUsbGetNodeConnectionDriverkeyName,
              "control code");
static_assert(DIGCF_PRESENT == kDigcfPresent && DIGCF_DEVICEINTERFACE == kDigcfDeviceInterface, "flags");
static_assert(SPDRP_DEVICEDESC == kSpdrpDeviceDesc && SPDRP_DRIVER == kSpdrpDriver, "properties");
static_assert(ERROR_INSUFFICIENT_BUFFER == kErrorInsufficientBuffer && ERROR_BAD_PATHNAME == kErrorBadPathname &&
                  ERROR_FUNCTION_FAILED == kErrorFunctionFailed && ERROR_OUTOFMEMORY == kErrorOutOfMemory &&
                  ERROR_NOT_ENOUGH_MEMORY == kErrorNotEnoughMemory,
              "error codes");

GUID ToGuid(const DeviceGuid& g) {
  GUID out;
  std::memcpy(&out, &g, sizeof out);
  return out;
}

// Keeps no state of its own: sets and handles belong to the caller, who has to give them back
// through DestroyDeviceInfoList and CloseHub.
class WindowsDeviceTree : public DeviceTree {
 public:
  DevInfoSet GetClassDevs(const DeviceGuid& cls, DWORD flags) override {
    const GUID g = ToGuid(cls);
    HDEVINFO set = SetupDiGetClassDevsA(&g, nullptr, nullptr, flags);
    return set == INVALID_HANDLE_VALUE ? kInvalidDevInfoSet : static_cast<DevInfoSet>(set);
  }
  bool EnumDeviceInfo(DevInfoSet set, DWORD index, DevInfoElement* element) override {
    SP_DEVINFO_DATA data{};
    // SetupAPI checks this size and refuses the structure if it is not set before the call.
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInfo(static_cast<HDEVINFO>(set), index, &data)) return false;
    element->devInst = data.DevInst;
    // The index stands in for the full SP_DEVINFO_DATA, which DeviceTree.h does not expose;
    // Element uses it to fetch the data again. An element therefore works only with the set it
    // came from.
    element->reserved = index;
    return true;
  }
  void DestroyDeviceInfoList(DevInfoSet set) override { SetupDiDestroyDeviceInfoList(static_cast<HDEVINFO>(set)); }
  bool GetDeviceRegistryProperty(DevInfoSet set, const DevInfoElement& element, DWORD property, BYTE* buffer,
                                 DWORD size, DWORD* required) override {
    SP_DEVINFO_DATA data;
    // If the element cannot be found again, the last error is the one left by the enumeration.
    if (!Element(set, element, &data)) return false;
    return SetupDiGetDeviceRegistryPropertyA(static_cast<HDEVINFO>(set), &data, property, nullptr, buffer, size,
                                             required) != FALSE;
  }
  bool GetDeviceInstanceId(DevInfoSet set, const DevInfoElement& element, char* buffer, DWORD size,
                           DWORD* required) override {
    SP_DEVINFO_DATA data;
    if (!Element(set, element, &data)) return false;
    return SetupDiGetDeviceInstanceIdA(static_cast<HDEVINFO>(set), &data, buffer, size, required) != FALSE;
  }
  DWORD GetParent(DWORD* parent, DWORD devInst) override {
    // A local takes the result, so the caller's value becomes 0 if the call fails without giving a
    // parent.
    DEVINST p = 0;
    const CONFIGRET cr = CM_Get_Parent(&p, devInst, 0);
    *parent = p;
    return cr;
  }
  DWORD GetDeviceIdSize(ULONG* length, DWORD devInst) override { return CM_Get_Device_ID_Size(length, devInst, 0); }
  DWORD GetDeviceId(DWORD devInst, char* buffer, ULONG length) override {
    return CM_Get_Device_IDA(devInst, buffer, length, 0);
  }
  int32_t StringFromClsid(const DeviceGuid& guid, std::string* text) override {
    LPOLESTR wide = nullptr;
    const HRESULT hr = StringFromCLSID(ToGuid(guid), &wide);
    // Cleared first, so a failed call leaves no old text behind.
    text->clear();
    if (SUCCEEDED(hr) && wide) {
      *text = WideToAnsi(reinterpret_cast<const char16_t*>(wide), 64);
      // StringFromCLSID allocates the text and leaves freeing it to the caller; by now it has been
      // copied.
      CoTaskMemFree(wide);
    }
    return hr;
  }
  HubHandle OpenHub(const char* path) override {
    // Opened without the overlapped flag, so the controls in HubIoControl run to their end before
    // returning and can pass a null OVERLAPPED.
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return h == INVALID_HANDLE_VALUE ? kInvalidHubHandle : static_cast<HubHandle>(h);
  }
  void CloseHub(HubHandle hub) override { CloseHandle(static_cast<HANDLE>(hub)); }
  bool HubIoControl(HubHandle hub, DWORD code, void* buffer, DWORD size) override {
    DWORD returned = 0;
    // One buffer serves both ways because the records carry the port index in and the answer out.
    // `returned` goes unused, but Windows requires it when no OVERLAPPED is given.
    return DeviceIoControl(static_cast<HANDLE>(hub), code, buffer, size, buffer, size, &returned, nullptr) != FALSE;
  }
  // Call it straight after the failing call, as other Windows calls may overwrite the value.
  DWORD LastError() override { return GetLastError(); }
  std::string WideToAnsi(const char16_t* text, size_t maxUnits) override {
    size_t n = 0;
    while (n < maxUnits && text[n]) ++n;
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (n == 0) return std::string();
    const wchar_t* w = reinterpret_cast<const wchar_t*>(text);
    // The first pass only measures, since one unit can need more than one byte in some code pages.
    // The length is given without the NUL, so the result holds none either.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(n), &out[0], bytes, nullptr, nullptr);
    return out;
  }

 private:
  // The element's SP_DEVINFO_DATA, found again by its index in the set.
  static bool Element(DevInfoSet set, const DevInfoElement& element, SP_DEVINFO_DATA* data) {
    std::memset(data, 0, sizeof *data);
    data->cbSize = sizeof *data;
    // Depends on the set keeping its order between the enumeration and this call.
    return SetupDiEnumDeviceInfo(static_cast<HDEVINFO>(set), static_cast<DWORD>(element.reserved), data) != FALSE;
  }
};

}  // namespace

// Built on the first call and kept until the program ends; callers must not delete it.
DeviceTree* SystemDeviceTree() {
  static WindowsDeviceTree tree;
  return &tree;
}

}  // namespace station
