// Audio device, loop-back and ring test steps: settings for the audio
// driver's sysfs files, a loop-back test command to the modem, and the
// audio test tool.
#include "BackendLog.h"
#include "Export.h"
#include "NodeIo.h"

#include <device/Path.h>
#include <device/Shell.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

// Sets audio paths by writing number lists to the sound driver's nodes, and for the GSM loop also
// sends a test command to the modem. Each setting is formatted into a small value type, logged or
// passed straight to ft_write_node. Return values come from the node writes; the modem's answer
// never affects them.
constexpr char kDevice[] = "/sys/class/misc/msm_snd/device_c";
constexpr char kLoopback[] = "/sys/class/misc/msm_snd/loopback";
constexpr char kVolume[] = "/sys/class/misc/msm_snd/volume_c";
constexpr char kGsmIncall[] = "/sys/class/misc/msm_snd/gsm_incall_c";
constexpr char kAtChannel[] = "/dev/gsmmux5";

// Room for three 11-character numbers and their blanks.
struct Setting {
  // The longest case needs 33 characters, 2 blanks and the terminator, 36 in all.
  char text[40];
};

Setting Three(int a, int b, int c) {
  Setting s;
  snprintf(s.text, sizeof s.text, "%d %d %d", a, b, c);
  return s;
}

Setting Two(int a, int b) {
  Setting s;
  snprintf(s.text, sizeof s.text, "%d %d", a, b);
  return s;
}

// One loop-back command to the modem; the reply is only logged, never
// judged. O_NOCTTY: the application must not take the channel as its
// controlling terminal.
void ModemExchange(const char* command, const char* countLine, const char* byteLine) {
  // O_NONBLOCK makes the read return at once, with -1 if no reply has arrived yet, instead of
  // hanging the test.
  int fd = device::Open(kAtChannel, O_RDWR | O_NONBLOCK | O_NOCTTY);
  char reply[1024];
  memset(reply, 0, sizeof reply);
  // Stays -1 when the channel cannot be opened, so the count line is logged in that case too.
  int count = -1;
  if (fd >= 0) {
    ssize_t w = write(fd, command, strlen(command));
    (void)w;
    count = static_cast<int>(read(fd, reply, sizeof reply));
  }
  FtLogError(countLine, count);
  // Eight lines are logged whatever was read; the cleared buffer supplies zeros after a short
  // reply.
  for (int i = 0; i < 8; ++i) FtLogError(byteLine, reply[i]);
  if (fd >= 0) close(fd);
}

}  // namespace

FT_EXPORT int ft_cit_audio_dev(void) {
  Setting s = Three(3, 0, 1);
  FtLogDebug("ft_cit_audio_DEV value = %s\n", s.text);
  printf("Audioloop value = %s\n", s.text);
  int ret = ft_write_node(kDevice, s.text);
  FtLogDebug("ft_cit_audio_DEV ret = %d\n", ret);
  return ret;
}

FT_EXPORT int ft_cit_audio_loop(int value, int mode) {
  int second = -1;
  int third = -1;
  switch (mode) {
    case 1: second = 0; third = 6; break;
    case 2: second = 6; third = 6; break;
    case 3: second = 3; third = 6; break;
    default: break;
  }
  // Value 1 with mode 2 writes "1 6 6"; an unknown mode still writes, as "1 -1 -1".
  Setting s = Three(value, second, third);
  FtLogDebug("ft_cit_audio_loop value = %s\n", s.text);
  printf("Audioloop value = %s\n", s.text);
  int ret = ft_write_node(kLoopback, s.text);
  FtLogDebug("ft_cit_audio_loop ret = %d\n", ret);
  return ret;
}

FT_EXPORT int ft_cit_audio_loop_gsm(int start, int type) {
  // Every start value except 1 means stop, and this path returns -1 whatever the writes gave.
  if (start != 1) {
    FtLogError("gsm loop stop");
    // The temporary lives until the call ends, so its text may be passed directly.
    ft_write_node(kGsmIncall, Two(0, 0).text);
    ModemExchange("AT##LPTEST=3\r\n", "yyyyy AT##LPTEST=3 ret=%d", "yyyyy ft_cit_audio_loop_gsm flag0 %c");
    return -1;
  }
  if (type == 4) {
    ft_write_node(kDevice, Three(0, 0, 0).text);
    // Only this write decides the result; the device write before it is not checked.
    int ret = ft_write_node(kGsmIncall, Two(start, 0).text);
    FtLogError("yyyyy AUDIO_LOOP_GSM_PATH ret=%d", ret);
    ModemExchange("AT##LPTEST=0\r\n", "yyyyy AT##LPTEST=0 ret=%d", "yyyyy ft_cit_audio_loop_gsm %c");
    return ret;
  }
  if (type == 6) {
    // start is 1 here, so the nodes receive "35 1 0", "35 0 13" and "1 3", in that order.
    ft_write_node(kDevice, Three(35, start, 0).text);
    ft_write_node(kVolume, Three(35, 0, 13).text);
    int ret = ft_write_node(kGsmIncall, Two(start, 3).text);
    ModemExchange("AT##LPTEST=2\r\n", "yyyyy AT##LPTEST=2 ret=%d", "yyyyy ft_cit_audio_loop_gsm type6 %c");
    return ret;
  }
  return -1;
}

FT_EXPORT int ft_cit_start_ring(void) {
  // The & puts the tool in the background, so the shell does not wait for it and the play command
  // can follow.
  device::Shell("/system/bin/mm-audio-native-test &");
  device::Shell("echo playpcm > /data/audio_test");
  return 0;
}
