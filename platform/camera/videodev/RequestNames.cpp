// Names of the V4L2 requests, for the messages of failed requests.
#include <videodev/VideoDevice.h>

#include <linux/videodev2.h>
#include <stdio.h>

// Turns a request number into its V4L2 name through a switch, and formats a number it does not
// list in hexadecimal.
extern "C" const char* vdev_request_name(unsigned long request) {
  switch (request) {
// Label and text come from one argument, so they cannot differ; # takes it unexpanded, which
// yields the name and not the number.
#define QN_REQUEST(r) \
  case r:             \
    return #r;
    QN_REQUEST(VIDIOC_QUERYCAP)
    QN_REQUEST(VIDIOC_ENUM_FMT)
    QN_REQUEST(VIDIOC_G_FMT)
    QN_REQUEST(VIDIOC_S_FMT)
    QN_REQUEST(VIDIOC_REQBUFS)
    QN_REQUEST(VIDIOC_QUERYBUF)
    QN_REQUEST(VIDIOC_QBUF)
    QN_REQUEST(VIDIOC_DQBUF)
    QN_REQUEST(VIDIOC_STREAMON)
    QN_REQUEST(VIDIOC_STREAMOFF)
    QN_REQUEST(VIDIOC_G_PARM)
    QN_REQUEST(VIDIOC_S_PARM)
    QN_REQUEST(VIDIOC_G_CTRL)
    QN_REQUEST(VIDIOC_S_CTRL)
    QN_REQUEST(VIDIOC_QUERYCTRL)
    QN_REQUEST(VIDIOC_G_CROP)
    QN_REQUEST(VIDIOC_S_CROP)
    QN_REQUEST(VIDIOC_CROPCAP)
    QN_REQUEST(VIDIOC_DQEVENT)
    QN_REQUEST(VIDIOC_SUBSCRIBE_EVENT)
    QN_REQUEST(VIDIOC_UNSUBSCRIBE_EVENT)
#undef QN_REQUEST
    default: {
      // One buffer per thread: the text holds until that thread's next unlisted request.
      static thread_local char other[24];
      snprintf(other, sizeof other, "ioctl 0x%lx", request);
      return other;
    }
  }
}
