// The phone's camera test library (our own declarations). Every function
// gives an int that its callers pass on without looking at it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int FTCamera_StartPreview(void);
int FTCamera_StartPreview1(void);
int FTCamera_StopPreview(void);
int FTCamera_StartAutoFocus(void);
// Takes the test picture at the given size.
int FTCamera_TakePictureWithAutoFocus(int width, int height);
// kind 1: sharpness (MTF) picture, kind 2: blemish picture.
int FTCamera_TakePictureWithAutoFocus_spec(int kind);
// Copies up to size bytes of the stored picture from offset into buffer.
int FTCamera_read_picture(char* buffer, int offset, int size);

#ifdef __cplusplus
}
#endif
