// The 12 functions of the Android USB library, as the station binds them by
// name, with their C types and calling convention. Shared by the station's
// transport (which only ever calls through an AdbUsbApi table) and our
// loopback stand-in library, which implements them.
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef _WIN32
#define ADBAPI_CALL __cdecl
typedef wchar_t AdbWideChar;  // UTF-16
#else
#define ADBAPI_CALL
typedef char16_t AdbWideChar;  // UTF-16
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* ADBAPIHANDLE;

// Same layout as a Windows GUID.
typedef struct AdbGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} AdbGuid;

// {F72FE0D4-CBCB-407D-8814-9ED673D0DD6B}
#define ADB_ANDROID_USB_CLASS_ID_INIT \
  { 0xf72fe0d4u, 0xcbcb, 0x407d, { 0x88, 0x14, 0x9e, 0xd6, 0x73, 0xd0, 0xdd, 0x6b } }

// One enumerated interface: a 16-byte class id, a 32-bit flags word, then
// the NUL-terminated UTF-16 interface name (20 bytes into the record).
typedef struct AdbInterfaceInfo {
  AdbGuid class_id;
  uint32_t flags;
  AdbWideChar device_name[1];
} AdbInterfaceInfo;

// The library's access and sharing values; 0 is read-write for both.
typedef int AdbOpenAccessType;
typedef int AdbOpenSharingMode;
#define AdbOpenAccessTypeReadWrite 0
#define AdbOpenSharingModeReadWrite 0

#pragma pack(push, 1)
// Standard USB descriptors, byte for byte as on the wire.
typedef struct AdbUsbDeviceDescriptor {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint16_t bcdUSB;
  uint8_t bDeviceClass;
  uint8_t bDeviceSubClass;
  uint8_t bDeviceProtocol;
  uint8_t bMaxPacketSize0;
  uint16_t idVendor;
  uint16_t idProduct;
  uint16_t bcdDevice;
  uint8_t iManufacturer;
  uint8_t iProduct;
  uint8_t iSerialNumber;
  uint8_t bNumConfigurations;
} AdbUsbDeviceDescriptor;

typedef struct AdbUsbInterfaceDescriptor {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint8_t bInterfaceNumber;
  uint8_t bAlternateSetting;
  uint8_t bNumEndpoints;
  uint8_t bInterfaceClass;
  uint8_t bInterfaceSubClass;
  uint8_t bInterfaceProtocol;
  uint8_t iInterface;
} AdbUsbInterfaceDescriptor;
#pragma pack(pop)

// Sizes are 32-bit on every target (the library's unsigned long is 32-bit on
// Windows).
typedef ADBAPIHANDLE(ADBAPI_CALL* PFN_AdbEnumInterfaces)(AdbGuid class_id, bool exclude_not_present,
                                                        bool exclude_removed, bool active_only);
typedef bool(ADBAPI_CALL* PFN_AdbNextInterface)(ADBAPIHANDLE enum_handle, AdbInterfaceInfo* info, uint32_t* size);
typedef ADBAPIHANDLE(ADBAPI_CALL* PFN_AdbCreateInterfaceByName)(const AdbWideChar* interface_name);
typedef bool(ADBAPI_CALL* PFN_AdbGetInterfaceName)(ADBAPIHANDLE adb_interface, void* buffer, uint32_t* size,
                                                   bool ansi);
typedef bool(ADBAPI_CALL* PFN_AdbGetSerialNumber)(ADBAPIHANDLE adb_interface, void* buffer, uint32_t* size,
                                                  bool ansi);
typedef bool(ADBAPI_CALL* PFN_AdbGetUsbDeviceDescriptor)(ADBAPIHANDLE adb_interface, AdbUsbDeviceDescriptor* desc);
typedef bool(ADBAPI_CALL* PFN_AdbGetUsbInterfaceDescriptor)(ADBAPIHANDLE adb_interface,
                                                            AdbUsbInterfaceDescriptor* desc);
typedef ADBAPIHANDLE(ADBAPI_CALL* PFN_AdbOpenDefaultBulkReadEndpoint)(ADBAPIHANDLE adb_interface,
                                                                     AdbOpenAccessType access,
                                                                     AdbOpenSharingMode sharing);
typedef ADBAPIHANDLE(ADBAPI_CALL* PFN_AdbOpenDefaultBulkWriteEndpoint)(ADBAPIHANDLE adb_interface,
                                                                      AdbOpenAccessType access,
                                                                      AdbOpenSharingMode sharing);
typedef bool(ADBAPI_CALL* PFN_AdbReadEndpointSync)(ADBAPIHANDLE endpoint, void* buffer, uint32_t bytes_to_read,
                                                   uint32_t* bytes_read, uint32_t timeout_ms);
typedef bool(ADBAPI_CALL* PFN_AdbWriteEndpointSync)(ADBAPIHANDLE endpoint, void* buffer, uint32_t bytes_to_write,
                                                    uint32_t* bytes_written, uint32_t timeout_ms);
typedef bool(ADBAPI_CALL* PFN_AdbCloseHandle)(ADBAPIHANDLE handle);

// The bound table; every entry must be set before the first call.
typedef struct AdbUsbApi {
  PFN_AdbEnumInterfaces AdbEnumInterfaces;
  PFN_AdbNextInterface AdbNextInterface;
  PFN_AdbCreateInterfaceByName AdbCreateInterfaceByName;
  PFN_AdbGetInterfaceName AdbGetInterfaceName;
  PFN_AdbGetSerialNumber AdbGetSerialNumber;
  PFN_AdbGetUsbDeviceDescriptor AdbGetUsbDeviceDescriptor;
  PFN_AdbGetUsbInterfaceDescriptor AdbGetUsbInterfaceDescriptor;
  PFN_AdbOpenDefaultBulkReadEndpoint AdbOpenDefaultBulkReadEndpoint;
  PFN_AdbOpenDefaultBulkWriteEndpoint AdbOpenDefaultBulkWriteEndpoint;
  PFN_AdbReadEndpointSync AdbReadEndpointSync;
  PFN_AdbWriteEndpointSync AdbWriteEndpointSync;
  PFN_AdbCloseHandle AdbCloseHandle;
} AdbUsbApi;

// The names in binding order; entry i of this list is field i of AdbUsbApi.
#define ADB_USB_API_FUNCTION_COUNT 12
#define ADB_USB_API_NAMES                                                                                   \
  {                                                                                                         \
    "AdbEnumInterfaces", "AdbNextInterface", "AdbCreateInterfaceByName", "AdbGetInterfaceName",           \
        "AdbGetSerialNumber", "AdbGetUsbDeviceDescriptor", "AdbGetUsbInterfaceDescriptor",                \
        "AdbOpenDefaultBulkReadEndpoint", "AdbOpenDefaultBulkWriteEndpoint", "AdbReadEndpointSync",       \
        "AdbWriteEndpointSync", "AdbCloseHandle"                                                          \
  }

#ifdef __cplusplus
}
#endif
