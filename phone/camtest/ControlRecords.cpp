// Control levels, range records and the crop records.
#include "Controls.h"

ControlLevels control_levels;
v4l2_queryctrl zoom_range;
v4l2_queryctrl sharpness_range;
v4l2_crop crop_record;
v4l2_cropcap cropcap_record;
