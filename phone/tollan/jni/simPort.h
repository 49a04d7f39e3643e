// SIM requests through the phone's SIM library, loaded by path.
#pragma once

// Output buffers hold at least this many bytes; answers longer than 255
// bytes cannot be framed and are refused.
#define TARVO_SIM_BUF_SIZE 256

int tarvoSimRawInit(void);
void tarvoSimRawQuit(void);
int tarvoSimGetIMSIRaw(char* out);
int tarvoSimGetUIMAuthRaw(char* out);
int tarvoSimMD5AuthenticationRaw(const char* challenge, char* out);
int tarvoSimCaveAuthenticationRaw(const char* challenge, char* out);
