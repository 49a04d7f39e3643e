// The V4L2 requests the fake driver answers, each logged with its decoded
// arguments; a planned failure is logged with them and changes nothing.
#include <camrecords/CameraRecords.h>
#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <videodev/VideoDevice.h>

#include <algorithm>
#include <string>

#include "DriverNames.h"
#include "DriverState.h"

namespace fakecam {

namespace {

using std::to_string;

bool Multiplanar(uint32_t type) { return type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE; }
// EnumFormat, SetFormat, RequestBuffers and VIDIOC_S_PARM answer EINVAL for a type outside these
// two.
bool CaptureType(uint32_t type) { return type == V4L2_BUF_TYPE_VIDEO_CAPTURE || Multiplanar(type); }

// Plane sizes the format needs; a plane count other than the format's own
// folds the rest into the last plane or adds quarter-frame planes.
std::vector<uint32_t> PlaneSizes(uint32_t fourcc, uint32_t w, uint32_t h, unsigned count) {
  // At 1280x960 this is 1228800, so NV21 starts as 1228800 and 614400 bytes.
  uint32_t wh = w * h;
  std::vector<uint32_t> own;
  switch (fourcc) {
    case V4L2_PIX_FMT_NV21:
    case V4L2_PIX_FMT_NV12:
      own = {wh, wh / 2};
      break;
    case V4L2_PIX_FMT_NV61:
    case V4L2_PIX_FMT_NV16:
      own = {wh, wh};
      break;
    case V4L2_PIX_FMT_YUV420M:
      own = {wh, wh / 4, wh / 4};
      break;
    default:  // 10-bit raw and anything else: two bytes a pixel
      own = {wh * 2};
      break;
  }
  // A count of 0 is taken as 1, so the result has at least one entry and SetFormat may read entry
  // 0.
  if (count == 0) count = 1;
  // Folding keeps the total: NV21 with count 1 becomes one plane of wh * 3 / 2, 1843200 bytes at
  // 1280x960, and YUV420M with count 2 becomes wh and wh / 2. NV21 with count 3 takes the loop
  // after this one and gains a plane of wh / 4.
  while (own.size() > count) {
    own[own.size() - 2] += own.back();
    own.pop_back();
  }
  while (own.size() < count) own.push_back(wh / 4);
  return own;
}

// The comma goes in front of every value but the first, so {100, 50} reads "100,50" and an empty
// list reads "".
std::string Join(const std::vector<uint32_t>& values) {
  std::string text;
  for (uint32_t v : values) text += (text.empty() ? "" : ",") + to_string(v);
  return text;
}

// Returns a reference into the node's own map, so what SetControl writes through it is what
// GetControl and GetCrop read later. Looking up a new id creates its entry.
FakeControl& Control(State& s, const Handle& h, uint32_t id) {
  auto& controls = s.nodes[h.node].controls;
  return controls[id];  // unlisted: the defaults, kept from now on
}

std::string FormatText(const v4l2_format& f) {
  if (Multiplanar(f.type)) {
    const auto& p = f.fmt.pix_mp;
    return "type=9 " + to_string(p.width) + "x" + to_string(p.height) + " " + FourCc(p.pixelformat) +
           " planes=" + to_string(p.num_planes);
  }
  const auto& p = f.fmt.pix;
  return "type=" + to_string(f.type) + " " + to_string(p.width) + "x" + to_string(p.height) + " " +
         FourCc(p.pixelformat);
}

// Sizes follow the format SetFormat last stored in the handle, not anything in the buffer request.
// A single-planar format is asked for with count 1, so its list has exactly one entry.
std::vector<uint32_t> FormatPlanes(const Handle& h) {
  const v4l2_format& f = h.format;
  if (Multiplanar(f.type))
    return PlaneSizes(f.fmt.pix_mp.pixelformat, f.fmt.pix_mp.width, f.fmt.pix_mp.height, f.fmt.pix_mp.num_planes);
  std::vector<uint32_t> all = PlaneSizes(f.fmt.pix.pixelformat, f.fmt.pix.width, f.fmt.pix.height, 1);
  return all;
}

void FillMemory(int fd, uint32_t length, uint8_t value) {
  // mmap refuses a length of 0, and WriteFrame passes -1 for a plane without memory; both end here
  // quietly.
  if (fd < 0 || length == 0) return;
  // MAP_SHARED makes the bytes visible to whoever else has the same descriptor mapped; a private
  // mapping would fill a copy nobody sees.
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return;
  memset(p, value, length);
  munmap(p, length);
}

// A frame into the buffer: every plane a byte of its own.
void WriteFrame(Buffer& b, unsigned index) {
  for (size_t i = 0; i < b.planes.size(); ++i) {
    // Plane 0 of buffer 2 is filled with 0x12 and its plane 1 with 0x22, so a reader can tell both
    // plane and buffer from one byte while the index is below 16.
    uint8_t value = static_cast<uint8_t>(0x10 * (i + 1) + index);
    // The driver's own shared memory file comes first, then the descriptor QueueBuffer kept for a
    // user-pointer plane, then -1, which FillMemory skips.
    int fd = b.planes[i].memfd >= 0 ? b.planes[i].memfd : (i < b.user_fds.size() ? b.user_fds[i] : -1);
    FillMemory(fd, b.planes[i].length, value);
  }
}

int QueryCap(State& s, Handle& h, v4l2_capability* cap) {
  uint32_t caps = s.nodes[h.node].capabilities;
  memset(cap, 0, sizeof *cap);
  snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "fakecam");
  snprintf(reinterpret_cast<char*>(cap->card), sizeof cap->card, "fake camera %d", h.node);
  // V4L2_CAP_DEVICE_CAPS tells the caller that device_caps is filled in as well.
  cap->capabilities = caps | V4L2_CAP_DEVICE_CAPS;
  cap->device_caps = caps;
  return 0;
}

int EnumFormat(State& s, Handle& h, v4l2_fmtdesc* d, std::string& line) {
  line += " index=" + to_string(d->index) + " type=" + to_string(d->type);
  const auto& formats = s.nodes[h.node].formats;
  // Callers count the index up until EINVAL ends the list: with four formats, 0 to 3 are answered
  // and 4 is refused.
  if (!CaptureType(d->type) || d->index >= formats.size()) return EINVAL;
  // Saved first, because the memset below wipes the caller's struct, which is also where the
  // answer goes.
  uint32_t index = d->index, type = d->type;
  memset(d, 0, sizeof *d);
  d->index = index;
  d->type = type;
  d->pixelformat = formats[index];
  snprintf(reinterpret_cast<char*>(d->description), sizeof d->description, "%s", FourCc(formats[index]).c_str());
  line += " = " + FourCc(d->pixelformat);
  return 0;
}

// Fills the sizes into the caller's struct, then keeps a copy in the handle. QueryBuffer lays out
// its planes from that copy, so the format has to be set before buffers are queried. A refused
// format leaves the earlier one in place.
int SetFormat(Handle& h, v4l2_format* f) {
  if (!CaptureType(f->type)) return EINVAL;
  if (Multiplanar(f->type)) {
    auto& p = f->fmt.pix_mp;
    // This check comes before the loop because num_planes is the caller's number and indexes
    // plane_fmt. PlaneSizes returns exactly that many entries, so sizes[i] stays in range too.
    if (p.num_planes == 0 || p.num_planes > CAMERA_MAX_PLANES) return EINVAL;
    std::vector<uint32_t> sizes = PlaneSizes(p.pixelformat, p.width, p.height, p.num_planes);
    for (unsigned i = 0; i < p.num_planes; ++i) {
      p.plane_fmt[i].sizeimage = sizes[i];
      p.plane_fmt[i].bytesperline = p.width;
    }
  } else {
    auto& p = f->fmt.pix;
    p.sizeimage = PlaneSizes(p.pixelformat, p.width, p.height, 1)[0];
    p.bytesperline = p.width;
  }
  h.format = *f;
  return 0;
}

int RequestBuffers(Handle& h, v4l2_requestbuffers* r, std::string& line) {
  line += " count=" + to_string(r->count) + " type=" + to_string(r->type) + " memory=" + to_string(r->memory);
  if (!CaptureType(r->type) || (r->memory != V4L2_MEMORY_MMAP && r->memory != V4L2_MEMORY_USERPTR)) return EINVAL;
  // Changing the buffers under a running stream is refused; the caller has to stop streaming
  // first.
  if (h.streaming) return EBUSY;
  // The earlier buffers are released before the new type and memory kind are stored. The count is
  // granted as asked, and QueryBuffer is what gives a buffer its planes.
  FreeBuffers(h);
  h.buffer_type = r->type;
  h.memory = r->memory;
  h.buffers.resize(r->count);
  return 0;
}

// Type and memory kind must match the last RequestBuffers and the index must be below its count;
// otherwise null. The pointer leads into h.buffers, so it must not be kept across another
// RequestBuffers, which resizes that vector.
Buffer* FindBuffer(Handle& h, const v4l2_buffer* b) {
  if (b->type != h.buffer_type || b->memory != h.memory || b->index >= h.buffers.size()) return nullptr;
  return &h.buffers[b->index];
}

// Lays out one buffer: plane sizes from the handle's format, an offset key per plane and, for
// memory-mapped buffers, the memory itself. QueueBuffer refuses a buffer whose planes have not
// been laid out.
int QueryBuffer(State& s, Handle& h, v4l2_buffer* b, std::string& line) {
  line += " index=" + to_string(b->index) + " type=" + to_string(b->type) + " memory=" + to_string(b->memory);
  Buffer* buf = FindBuffer(h, b);
  if (!buf) return EINVAL;
  std::vector<uint32_t> sizes = FormatPlanes(h);
  bool mp = Multiplanar(b->type);
  // As the kernel does: room for at least the format's planes, and the
  // answer says how many there are.
  if (mp) {
    // For a multiplanar buffer, length counts the entries in m.planes on the way in, while for a
    // single-planar one it is the byte size on the way out.
    if (b->length < sizes.size() || !b->m.planes) return EINVAL;
    b->length = static_cast<uint32_t>(sizes.size());
  }
  // A buffer may be queried again. Its old memory files are closed first, as the assign below
  // drops the last record of their descriptors.
  for (auto& p : buf->planes)
    if (p.memfd >= 0) close(p.memfd);
  buf->planes.assign(sizes.size(), Plane{});
  for (size_t i = 0; i < sizes.size(); ++i) {
    Plane& p = buf->planes[i];
    p.length = sizes[i];
    // mmap takes offsets in whole pages, so the running key is shifted by 12 bits: key 3 gives
    // 0x3000. Counting the key up gives every plane an offset of its own.
    p.offset = s.next_offset_key++ << 12;
    if (h.memory == V4L2_MEMORY_MMAP) {
      p.memfd = memfd_create("fake-camera-buffer", MFD_CLOEXEC);
      // A new memory file has size 0, and touching a mapping beyond its end raises SIGBUS, so it
      // is grown to the plane's length before anyone can map it.
      if (p.memfd < 0 || ftruncate(p.memfd, p.length) != 0) return ENOMEM;
    }
    if (mp) {
      b->m.planes[i].length = p.length;
      b->m.planes[i].m.mem_offset = p.offset;
    } else {
      b->length = p.length;
      b->m.offset = p.offset;
    }
  }
  line += " lengths=" + Join(sizes);
  return 0;
}

// A user-pointer plane: a descriptor of memory with at least the room the
// format needs.
int CheckUserPlane(int fd, uint32_t given, uint32_t needed) {
  struct stat st;
  // The length the caller claims is compared with the format's need first; a plane that needs
  // 614400 bytes and is given 600000 is EINVAL.
  if (given < needed) return EINVAL;
  // Then the claim is held against the real file: a bad descriptor, or a file shorter than
  // claimed, is EFAULT.
  if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < given) return EFAULT;
  return 0;
}

// Logs the caller's arguments, applies a planned failure, checks the buffer and marks it queued,
// in that order, so a refused request is logged yet leaves the buffer as it was.
int QueueBuffer(Handle& h, v4l2_buffer* b, std::string& line, int planned) {
  line += " index=" + to_string(b->index);
  bool mp = Multiplanar(b->type);
  std::vector<uint32_t> used, lengths;
  std::vector<int> fds;
  // A multiplanar buffer without a plane array leaves the three lists empty and ends in EINVAL
  // further down.
  if (mp && b->m.planes) {
    // The length is the caller's number of planes, so the walk also stops at CAMERA_MAX_PLANES.
    for (unsigned i = 0; i < b->length && i < CAMERA_MAX_PLANES; ++i) {
      used.push_back(b->m.planes[i].bytesused);
      lengths.push_back(b->m.planes[i].length);
      fds.push_back(b->m.planes[i].m.fd);
    }
  } else if (!mp) {
    used.push_back(b->bytesused);
    lengths.push_back(b->length);
    fds.push_back(b->m.fd);
  }
  if (b->memory == V4L2_MEMORY_USERPTR)
    line += " userptr lengths=" + Join(lengths);
  line += " bytesused=" + Join(used);
  if (planned) return planned;
  Buffer* buf = FindBuffer(h, b);
  if (!buf || buf->planes.empty() || buf->queued) return EINVAL;
  // The number of planes must equal what QueryBuffer laid out; the loop below relies on this when
  // it indexes buf->planes by the position in fds.
  if (used.size() != buf->planes.size()) return EINVAL;
  if (h.memory == V4L2_MEMORY_USERPTR) {
    for (size_t i = 0; i < fds.size(); ++i) {
      if (int error = CheckUserPlane(fds[i], lengths[i], buf->planes[i].length)) {
        line += " (plane " + to_string(i) + " smaller than " + to_string(buf->planes[i].length) + ")";
        return error;
      }
    }
    // Kept only after every plane has passed, for WriteFrame to write through. The descriptors
    // stay the caller's and must remain open while frames are written.
    buf->user_fds = fds;
  }
  buf->queued = true;
  // While streaming, the frame is written at once; a buffer queued earlier gets its frame when
  // Stream turns on.
  if (h.streaming) WriteFrame(*buf, b->index);
  return 0;
}

int Stream(Handle& h, const int* type, bool on, std::string& line, int planned) {
  line += " type=" + to_string(*type);
  if (planned) return planned;
  // The type must be the one given to RequestBuffers, and there must be at least one buffer.
  if (static_cast<uint32_t>(*type) != h.buffer_type || h.buffers.empty()) return EINVAL;
  h.streaming = on;
  if (on) {
    for (size_t i = 0; i < h.buffers.size(); ++i)
      if (h.buffers[i].queued) WriteFrame(h.buffers[i], static_cast<unsigned>(i));
  } else {
    // Stopping takes the buffers out of the queue, so they must be queued again before the next
    // start writes frames into them.
    for (auto& b : h.buffers) b.queued = false;
  }
  return 0;
}

// Looks through the handles of the whole driver, not just the setter's, so another handle on the
// same node that subscribed to CAMERA_EVENT is told of the zoom too.
void QueueZoomEvents(State& s, const Handle& setter) {
  for (auto& entry : s.handles) {
    Handle& h = entry.second;
    if (h.node != setter.node || !h.subscribed.count(CAMERA_EVENT)) continue;
    for (const EventWords& w : s.nodes[h.node].zoom_events) {
      v4l2_event e{};
      e.type = CAMERA_EVENT;
      // The two words go into the event's byte array at offsets 0 and 4; DequeueEvent copies them
      // out the same way for the log.
      memcpy(&e.u.data[0], &w.word0, 4);
      memcpy(&e.u.data[4], &w.word1, 4);
      h.events.push_back(e);
    }
  }
}

std::string CommandText(const camera_command_record& c) {
  return "command type=" + to_string(c.type) + " length=" + to_string(c.length) + " status=" + to_string(c.status) +
         " timeout=" + to_string(c.timeout_ms) + " fd=" + to_string(c.fd);
}

// Private controls 13 and 4 carry the address of a command record.
int Command(State& s, const Handle& h, uint32_t address, std::string& line, int planned) {
  // A control value has 32 bits, so the record's address arrives as a number and is turned back
  // into a pointer here.
  const auto* record = camera_pointer<camera_command_record>(address);
  if (!record) return EFAULT;
  line += " " + CommandText(*record);
  // Placed after the logging and before any copy, so a failing command shows in the log but not
  // among the commands seen, and its payload stays untouched.
  if (planned) return planned;
  CommandSeen seen;
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  seen.record.assign(bytes, bytes + sizeof *record);
  uint8_t* payload = camera_pointer<uint8_t>(record->payload);
  if (record->length && !payload) return EFAULT;
  // Copied before the raw size is written below, so the command seen holds the payload as the
  // caller sent it.
  if (payload) seen.payload.assign(payload, payload + record->length);
  s.commands.push_back(seen);
  // The length check ensures the payload has room for the whole record. The payload is not null
  // here, since a length without one has already returned EFAULT.
  if (record->type == CAMERA_COMMAND_DIMENSION && record->length >= sizeof(DimensionRecord)) {
    auto* dim = reinterpret_cast<DimensionRecord*>(payload);
    const NodeSpec& node = s.nodes[h.node];
    dim->raw_picture_width = node.raw_width;
    dim->raw_picture_height = node.raw_height;
    line += " display=" + to_string(dim->display_width) + "x" + to_string(dim->display_height) +
            " layouts=" + to_string(dim->preview_layout) + "," + to_string(dim->video_layout) + "," +
            to_string(dim->thumbnail_layout) + "," + to_string(dim->main_layout);
  }
  return 0;
}

int SetControl(State& s, Handle& h, v4l2_control* c, std::string& line, int planned) {
  line += " " + ControlName(c->id);
  if (c->id == CAMERA_CID_COMMAND || c->id == CAMERA_CID_SNAPSHOT_COMMAND) {
    // The control's own set error travels on as a planned failure, so Command still logs the
    // record before refusing. A failure planned for the request wins over it.
    int refused = Control(s, h, c->id).set_error;
    return Command(s, h, static_cast<uint32_t>(c->value), line, planned ? planned : refused);
  }
  line += " " + to_string(c->value);
  if (planned) return planned;
  FakeControl& ctl = Control(s, h, c->id);
  if (ctl.set_error) return ctl.set_error;
  ctl.value = c->value;
  // Comes after the value is stored and only for a set that succeeded, so a refused zoom sends no
  // events.
  if (c->id == V4L2_CID_ZOOM_ABSOLUTE) QueueZoomEvents(s, h);
  return 0;
}

int GetControl(State& s, Handle& h, v4l2_control* c, std::string& line, int planned) {
  line += " " + ControlName(c->id);
  if (planned) return planned;
  const FakeControl& ctl = Control(s, h, c->id);
  // On an error the caller's value is left as it was.
  if (ctl.get_error) return ctl.get_error;
  c->value = ctl.value;
  line += " = " + to_string(c->value);
  return 0;
}

int QueryControl(State& s, Handle& h, v4l2_queryctrl* q, std::string& line, int planned) {
  line += " " + ControlName(q->id);
  if (planned) return planned;
  const FakeControl& ctl = Control(s, h, q->id);
  if (ctl.query_error) return ctl.query_error;
  // The id is the question as well as part of the answer, so it is saved before the struct is
  // cleared.
  uint32_t id = q->id;
  memset(q, 0, sizeof *q);
  q->id = id;
  q->type = V4L2_CTRL_TYPE_INTEGER;
  snprintf(reinterpret_cast<char*>(q->name), sizeof q->name, "%s", ControlName(id).c_str());
  q->minimum = ctl.minimum;
  q->maximum = ctl.maximum;
  q->step = ctl.step;
  q->default_value = ctl.default_value;
  // A disabled control still answers with success and its range; the flag marks it. A control that
  // should not answer uses query_error instead.
  if (ctl.disabled) q->flags |= V4L2_CTRL_FLAG_DISABLED;
  line += " = " + to_string(ctl.minimum) + ".." + to_string(ctl.maximum) + " step " + to_string(ctl.step) +
          (ctl.disabled ? " disabled" : "");
  return 0;
}

int DequeueEvent(Handle& h, v4l2_event* e, std::string& line) {
  // ENOENT tells the caller that no event is waiting.
  if (h.events.empty()) return ENOENT;
  *e = h.events.front();
  h.events.pop_front();
  // Counted after the removal: with three events waiting, the first one handed out says 2 pending.
  e->pending = static_cast<uint32_t>(h.events.size());
  uint32_t w[2];
  memcpy(w, e->u.data, sizeof w);
  // The longest text is 35 characters and its end mark, with both words at ten digits.
  char text[48];
  snprintf(text, sizeof text, " = 0x%08x %u,%u", e->type, w[0], w[1]);
  line += text;
  return 0;
}

// The crop follows the zoom: each zoom unit trims a pixel from each side.
int GetCrop(State& s, Handle& h, v4l2_crop* c, std::string& line) {
  line += " type=" + to_string(c->type);
  int32_t zoom = Control(s, h, V4L2_CID_ZOOM_ABSOLUTE).value;
  c->c.left = zoom;
  c->c.top = zoom;
  // Zoom 10 gives a 1260x940 crop at 10,10. The floor of 0 keeps a large zoom from turning
  // negative and wrapping to a huge unsigned size: at zoom 500 the height would be -40.
  c->c.width = static_cast<uint32_t>(std::max(0, 1280 - 2 * zoom));
  c->c.height = static_cast<uint32_t>(std::max(0, 960 - 2 * zoom));
  return 0;
}

}  // namespace

// Answers 0 or a positive errno value and adds the decoded arguments to the line. Helpers that
// take planned log first and then fail; for the others the planned failure is settled here, before
// they can change anything.
int HandleRequest(State& s, Handle& h, unsigned long request, void* arg, std::string& line) {
  // Asked once per request and ahead of the argument check, so a request with a null argument is
  // put to the plan as well.
  int planned = PlannedFailure(s, vdev_request_name(request));
  if (!arg) return EFAULT;
  switch (request) {
    case VIDIOC_QUERYCAP:
      return planned ? planned : QueryCap(s, h, static_cast<v4l2_capability*>(arg));
    case VIDIOC_ENUM_FMT: {
      auto* d = static_cast<v4l2_fmtdesc*>(arg);
      // EnumFormat knows nothing of planned failures, so its arguments are logged here when it is
      // not called.
      if (planned) {
        line += " index=" + to_string(d->index) + " type=" + to_string(d->type);
        return planned;
      }
      return EnumFormat(s, h, d, line);
    }
    case VIDIOC_S_FMT: {
      auto* f = static_cast<v4l2_format*>(arg);
      // Logged before SetFormat runs, so the line shows the format as asked for even when it is
      // refused.
      line += " " + FormatText(*f);
      return planned ? planned : SetFormat(h, f);
    }
    case VIDIOC_REQBUFS: {
      auto* r = static_cast<v4l2_requestbuffers*>(arg);
      if (planned) {
        line += " count=" + to_string(r->count);
        return planned;
      }
      return RequestBuffers(h, r, line);
    }
    case VIDIOC_QUERYBUF: {
      auto* b = static_cast<v4l2_buffer*>(arg);
      if (planned) {
        line += " index=" + to_string(b->index);
        return planned;
      }
      return QueryBuffer(s, h, b, line);
    }
    case VIDIOC_QBUF:
      return QueueBuffer(h, static_cast<v4l2_buffer*>(arg), line, planned);
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF:
      return Stream(h, static_cast<int*>(arg), request == VIDIOC_STREAMON, line, planned);
    case VIDIOC_S_PARM: {
      auto* p = static_cast<v4l2_streamparm*>(arg);
      line += " type=" + to_string(p->type) + " extendedmode=" + to_string(p->parm.capture.extendedmode);
      // Only the type is checked; the parameters are logged and not stored.
      return planned ? planned : (CaptureType(p->type) ? 0 : EINVAL);
    }
    case VIDIOC_S_CTRL:
      return SetControl(s, h, static_cast<v4l2_control*>(arg), line, planned);
    case VIDIOC_G_CTRL:
      return GetControl(s, h, static_cast<v4l2_control*>(arg), line, planned);
    case VIDIOC_QUERYCTRL:
      return QueryControl(s, h, static_cast<v4l2_queryctrl*>(arg), line, planned);
    case VIDIOC_CROPCAP: {
      auto* c = static_cast<v4l2_cropcap*>(arg);
      line += " type=" + to_string(c->type);
      if (planned) return planned;
      // The same 1280x960 area GetCrop reports at zoom 0.
      c->bounds = c->defrect = {0, 0, 1280, 960};
      c->pixelaspect = {1, 1};
      return 0;
    }
    case VIDIOC_G_CROP:
      return planned ? planned : GetCrop(s, h, static_cast<v4l2_crop*>(arg), line);
    case VIDIOC_SUBSCRIBE_EVENT:
    case VIDIOC_UNSUBSCRIBE_EVENT: {
      auto* sub = static_cast<v4l2_event_subscription*>(arg);
      char text[80];
      snprintf(text, sizeof text, " type=0x%08x id=%u flags=%u", sub->type, sub->id, sub->flags);
      line += text;
      if (planned) return planned;
      if (request == VIDIOC_SUBSCRIBE_EVENT) {
        h.subscribed.insert(sub->type);
      } else if (!h.subscribed.erase(sub->type)) {
        return EINVAL;
      }
      return 0;
    }
    case VIDIOC_DQEVENT:
      return planned ? planned : DequeueEvent(h, static_cast<v4l2_event*>(arg), line);
    default:
      // ENOTTY is the usual ioctl answer to a request a device does not know.
      return planned ? planned : ENOTTY;
  }
}

}  // namespace fakecam
