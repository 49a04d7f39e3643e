// Buffers of a stream: requested from the driver, then mapped
// (memory-mapped) or given shareable memory of the camera library
// (user-pointer), one or more planes each.
#include <errno.h>
#include <oemcamera/OemCamera.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <videodev/VideoDevice.h>

#include <algorithm>

#include "ConsoleState.h"
#include "DeviceRequest.h"
#include "Streams.h"

namespace {

// Read from the settings at every call, so the buffer type must not change between requesting
// buffers and releasing them. Otherwise the wrong member of the buffer's union would be used.
bool Multiplanar() { return console_settings.buffer_type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE; }
// With several planes, buffer.length is the number of planes. With one plane it is the size in
// bytes.
unsigned PlanesOf(const BufferEntry& e) { return Multiplanar() ? std::min(e.buffer.length, 3u) : 1; }
// Rounds up to a multiple of four: 101 becomes 104, and 100 stays 100.
uint32_t Align4(uint32_t v) { return (v + 3) & ~3u; }
// This also works for single-plane formats, because width and height come first in both format
// structures.
uint32_t FormatArea() { return stream_state.format.fmt.pix_mp.width * stream_state.format.fmt.pix_mp.height; }

uint32_t PlaneLength(const BufferEntry& e, unsigned plane) {
  return Multiplanar() ? e.buffer.m.planes[plane].length : e.buffer.length;
}

// Gives back what one entry holds (mappings, shareable memory, its plane
// array) and clears it, so that nothing is released twice.
void ReleaseEntry(BufferEntry& e, uint32_t memory) {
  bool multiplanar = Multiplanar() && e.buffer.m.planes;
  // Without a plane array there are no lengths or descriptors to read. This happens when its
  // allocation failed or the entry was released before.
  if (Multiplanar() && !e.buffer.m.planes) {
    memset(&e, 0, sizeof e);
    return;
  }
  for (unsigned p = 0; p < PlanesOf(e); ++p) {
    void* address = camera_pointer<void>(e.plane_address[p]);
    // A plane without an address never got its memory, as when GiveMemory stopped halfway through
    // the entry.
    if (!address) continue;
    uint32_t length = PlaneLength(e, p);
    if (memory == V4L2_MEMORY_MMAP) {
      vdev_munmap(address, length);
    } else {
      int fd = multiplanar ? e.buffer.m.planes[p].m.fd : e.buffer.m.fd;
      do_munmap(fd, address, length);
    }
  }
  // The array is freed last because the loop reads each plane's length and descriptor from it.
  if (multiplanar) free(e.buffer.m.planes);
  memset(&e, 0, sizeof e);
}

// Maps or allocates every plane of the entry; false when one fails.
bool GiveMemory(int fd, BufferEntry& e, uint32_t memory, int kind) {
  // On failure the planes already done stay recorded in the entry, and the caller has to pass it
  // to ReleaseEntry.
  const bool multiplanar = Multiplanar();
  if (memory == V4L2_MEMORY_MMAP) {
    if (multiplanar) mmap_plane_sizes(&e, kind);
    for (unsigned p = 0; p < PlanesOf(e); ++p) {
      off_t offset = multiplanar ? e.buffer.m.planes[p].m.mem_offset : e.buffer.m.offset;
      void* address = vdev_mmap(nullptr, PlaneLength(e, p), PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
      // MAP_FAILED is not null, so storing it would make ReleaseEntry unmap an address that was
      // never mapped.
      if (address == MAP_FAILED) {
        report_failure("mmap");
        return false;
      }
      e.plane_address[p] = camera_address(address);
    }
    return true;
  }
  e.buffer.reserved = 0;
  if (multiplanar) {
    // The lengths must be final before the loop, which allocates by them.
    userptr_plane_sizes(&e, kind);
  } else {
    // One plane: 1.5 bytes a pixel, or the room the driver asks for.
    uint32_t rule = static_cast<uint32_t>(static_cast<double>(FormatArea()) * 1.5);
    // For 640x480 the rule gives 460800 bytes. A larger size from the driver wins.
    e.buffer.length = std::max(rule, e.buffer.length);
  }
  for (unsigned p = 0; p < PlanesOf(e); ++p) {
    int memory_fd = -1;
    void* address = do_mmap(PlaneLength(e, p), &memory_fd);
    if (!address) {
      errno = ENOMEM;
      report_failure("do_mmap");
      return false;
    }
    e.plane_address[p] = camera_address(address);
    if (multiplanar) {
      // The descriptor tells the driver which memory to fill, and ReleaseEntry needs it again for
      // do_munmap.
      e.buffer.m.planes[p].m.fd = memory_fd;
      e.buffer.m.planes[p].reserved[0] = 0;
    } else {
      e.buffer.m.fd = memory_fd;
    }
  }
  return true;
}

}  // namespace

// Records the preview and video plane sizes in stream_state but leaves the lengths used for
// mapping as the driver reported them. For 640x480 the first plane is 307200 bytes, followed by
// two of 76800 or one of 153600.
void mmap_plane_sizes(BufferEntry* entry, int kind) {
  const uint32_t wh = FormatArea();
  if (kind == kStreamPreview || kind == kStreamVideo) {
    uint32_t* sizes = kind == kStreamPreview ? stream_state.preview_plane_sizes : stream_state.video_plane_sizes;
    sizes[0] = (wh + 3) & ~3u;
    if (console_settings.preview_layout == CAMERA_LAYOUT_420_THREE_PLANES) {
      sizes[1] = sizes[2] = (wh / 4 + 3) & ~3u;
    } else {
      sizes[1] = (wh / 2 + 3) & ~3u;
    }
  } else if (kind == kStreamRaw) {
    // The length is the plane count here, so a raw frame is mapped as a single plane.
    entry->buffer.length = 1;
  }
}

// Each length set here is at least what the driver reported, so no plane
// gets less room than its frame needs (a 10-bit raw frame takes two bytes
// a pixel).
void userptr_plane_sizes(BufferEntry* entry, int kind) {
  v4l2_plane* planes = entry->buffer.m.planes;
  const uint32_t w = stream_state.format.fmt.pix_mp.width, h = stream_state.format.fmt.pix_mp.height;
  uint32_t sizes[CAMERA_MAX_PLANES] = {};
  unsigned count = 0;
  if (kind == kStreamPreview || kind == kStreamVideo) {
    sizes[0] = Align4(w * h);
    if (kind == kStreamPreview && console_settings.preview_layout == CAMERA_LAYOUT_420_THREE_PLANES) {
      sizes[1] = sizes[2] = Align4(w * h / 4);
      count = 3;
    } else {
      sizes[1] = Align4(w * h / 2);
      count = 2;
    }
  } else if (kind == kStreamMainImage || kind == kStreamThumbnail) {
    int layout = kind == kStreamMainImage ? console_settings.main_layout : console_settings.thumbnail_layout;
    sizes[0] = w * ((h + 15) & ~15u);
    sizes[1] = chroma_as_large_as_luma(layout) ? sizes[0] : sizes[0] / 2;
    count = 2;
  } else if (kind == kStreamRaw) {
    sizes[0] = Align4(w * h);
    count = 1;
    entry->buffer.length = 1;
  }
  count = std::min(count, PlanesOf(*entry));
  for (unsigned p = 0; p < count; ++p) {
    planes[p].length = std::max(sizes[p], planes[p].length);
    planes[p].bytesused = planes[p].length;
  }
}

// Asks the driver for the buffers, then queries each one and gives it memory. The result is 0 with
// all entries ready, or negative. When an entry fails, it and those before it are released, so the
// caller has nothing to undo for them.
int request_buffers(int fd, uint32_t memory, BufferEntry* array, int count, int kind) {
  v4l2_requestbuffers r{};
  r.count = static_cast<uint32_t>(count);
  r.type = console_settings.buffer_type;
  r.memory = memory;
  int result = device_request(fd, VIDIOC_REQBUFS, &r);
  if (result < 0) return result;
  if (memory != V4L2_MEMORY_MMAP && memory != V4L2_MEMORY_USERPTR) return -EINVAL;
  const unsigned planes = console_settings.preview_layout == CAMERA_LAYOUT_420_THREE_PLANES ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    BufferEntry& e = array[i];
    memset(&e, 0, sizeof e);
    e.buffer.index = static_cast<uint32_t>(i);
    e.buffer.type = console_settings.buffer_type;
    e.buffer.memory = memory;
    int error = 0;
    if (Multiplanar()) {
      // The query needs the size of the plane array on the way in, and the driver then fills in
      // the array.
      e.buffer.length = planes;
      e.buffer.m.planes = static_cast<v4l2_plane*>(calloc(planes, sizeof(v4l2_plane)));
      if (!e.buffer.m.planes) error = -ENOMEM;
    }
    if (!error && device_request(fd, VIDIOC_QUERYBUF, &e.buffer) < 0) error = -EINVAL;
    if (!error && !GiveMemory(fd, e, memory, kind)) error = -ENOMEM;
    if (error) {
      // The failing entry is released on its own because the next call covers only those before
      // it: a failure at index 2 releases 2 here and then 0 and 1.
      ReleaseEntry(e, memory);
      release_buffers(fd, memory, array, i);
      return error;
    }
  }
  return 0;
}

// A request for zero buffers tells the driver to free its own. The memory kind must be the one
// used for the request, since it decides how each plane is unmapped. Entries are cleared, so a
// second call finds nothing left to release in them.
void release_buffers(int fd, uint32_t memory, BufferEntry* array, int count) {
  v4l2_requestbuffers r{};
  r.count = 0;
  r.type = console_settings.buffer_type;
  r.memory = memory;
  device_request(fd, VIDIOC_REQBUFS, &r);
  for (int i = 0; i < count; ++i) ReleaseEntry(array[i], memory);
}
