// The Windows device tree as the port numbering sees it: the few SetupAPI,
// configuration-manager, COM and hub-driver calls it makes, one method
// each, with the calls' own arguments and results. The Windows build talks
// to Windows through it; tests give a tree of their own.
#pragma once

#include "WinTypes.h"

#include <cstdint>
#include <string>

namespace station {

struct DeviceGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

// Setup class of USB host controllers and hubs.
constexpr DeviceGuid kGuidDevclassUsb = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Device interface class of USB hubs.
constexpr DeviceGuid kGuidDevinterfaceUsbHub = {
    0xF18A0E88, 0xC30C, 0x11D0, {0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8}};
// Interface class of the phones' Android USB interfaces.
constexpr DeviceGuid kGuidAndroidUsbClass = {
    0xF72FE0D4, 0xCBCB, 0x407D, {0x88, 0x14, 0x9E, 0xD6, 0x73, 0xD0, 0xDD, 0x6B}};

// A device information set (HDEVINFO); null and kInvalidDevInfoSet are
// no set.
using DevInfoSet = void*;
inline DevInfoSet const kInvalidDevInfoSet = reinterpret_cast<DevInfoSet>(static_cast<intptr_t>(-1));

// What the numbering uses of one element of a set (SP_DEVINFO_DATA): its
// device instance, plus the element's own data for the set's calls.
struct DevInfoElement {
  DWORD devInst;
  uintptr_t reserved;
};

// A hub handle; kInvalidHubHandle is CreateFile's failure.
using HubHandle = void*;
inline HubHandle const kInvalidHubHandle = reinterpret_cast<HubHandle>(static_cast<intptr_t>(-1));

// Flags, properties, codes and hub control codes the numbering uses, with
// the Windows values.
constexpr DWORD kDigcfPresent = 0x00000002;
constexpr DWORD kDigcfDeviceInterface = 0x00000010;
constexpr DWORD kSpdrpDeviceDesc = 0x00000000;
constexpr DWORD kSpdrpDriver = 0x00000009;
constexpr DWORD kCrSuccess = 0;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorOutOfMemory = 14;
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr DWORD kErrorBadPathname = 161;
constexpr DWORD kErrorFunctionFailed = 1627;
constexpr DWORD kIoctlUsbGetNodeInformation = 0x00220408;
constexpr DWORD kIoctlUsbGetNodeConnectionInformation = 0x0022040C;
constexpr DWORD kIoctlUsbGetNodeConnectionDriverkeyName = 0x00220420;

// The hub records exchanged with the hub driver, packed as the driver's
// headers define them: sizes and the offsets of the fields read or written.
constexpr DWORD kNodeInformationSize = 76;          // USB_NODE_INFORMATION
constexpr size_t kNodeInfoNumberOfPorts = 6;        // HubDescriptor.bNumberOfPorts
constexpr DWORD kNodeConnectionInformationSize = 388;  // USB_NODE_CONNECTION_INFORMATION with room for pipes
constexpr size_t kConnInfoConnectionIndex = 0;      // ULONG
constexpr size_t kConnInfoDeviceIsHub = 24;         // BOOLEAN
constexpr size_t kConnInfoConnectionStatus = 31;    // ULONG; 1 = DeviceConnected
constexpr DWORD kDriverKeyNameRecordSize = 10;      // USB_NODE_CONNECTION_DRIVERKEY_NAME
constexpr size_t kDriverKeyConnectionIndex = 0;     // ULONG
constexpr size_t kDriverKeyActualLength = 4;        // ULONG, bytes of the whole record
constexpr size_t kDriverKeyName = 8;                // WCHAR[], NUL-terminated

class DeviceTree {
 public:
  virtual ~DeviceTree() = default;

  // SetupDiGetClassDevsA(cls, no enumerator, no window, flags).
  virtual DevInfoSet GetClassDevs(const DeviceGuid& cls, DWORD flags) = 0;
  // SetupDiEnumDeviceInfo.
  virtual bool EnumDeviceInfo(DevInfoSet set, DWORD index, DevInfoElement* element) = 0;
  // SetupDiDestroyDeviceInfoList.
  virtual void DestroyDeviceInfoList(DevInfoSet set) = 0;
  // SetupDiGetDeviceRegistryPropertyA (no type out); `required` may be null.
  virtual bool GetDeviceRegistryProperty(DevInfoSet set, const DevInfoElement& element, DWORD property, BYTE* buffer,
                                         DWORD size, DWORD* required) = 0;
  // SetupDiGetDeviceInstanceIdA; `required` may be null.
  virtual bool GetDeviceInstanceId(DevInfoSet set, const DevInfoElement& element, char* buffer, DWORD size,
                                   DWORD* required) = 0;

  // CM_Get_Parent, CM_Get_Device_ID_Size, CM_Get_Device_IDA (flags 0);
  // configuration-manager results.
  virtual DWORD GetParent(DWORD* parent, DWORD devInst) = 0;
  virtual DWORD GetDeviceIdSize(ULONG* length, DWORD devInst) = 0;
  virtual DWORD GetDeviceId(DWORD devInst, char* buffer, ULONG length) = 0;

  // StringFromCLSID: the HRESULT; the text in the ANSI code page, empty
  // when the call gave none.
  virtual int32_t StringFromClsid(const DeviceGuid& guid, std::string* text) = 0;

  // CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, no security,
  // OPEN_EXISTING, no flags, no template).
  virtual HubHandle OpenHub(const char* path) = 0;
  virtual void CloseHub(HubHandle hub) = 0;
  // DeviceIoControl with `buffer` as both input and output.
  virtual bool HubIoControl(HubHandle hub, DWORD code, void* buffer, DWORD size) = 0;

  // The calling thread's last Windows error.
  virtual DWORD LastError() = 0;
  // WideCharToMultiByte to the ANSI code page, up to the first NUL.
  virtual std::string WideToAnsi(const char16_t* text, size_t maxUnits) = 0;
};

// The tree the numbering uses: the one installed by SetDeviceTree, else
// the system's (Windows), or a tree without devices (native builds).
DeviceTree& ActiveDeviceTree();
// Installs a tree (tests); null restores the default. Not while numbering runs.
void SetDeviceTree(DeviceTree* tree);
// The system's tree (Windows builds only; null elsewhere).
DeviceTree* SystemDeviceTree();

}  // namespace station
