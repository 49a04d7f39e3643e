// One request to a camera descriptor. A failure prints the request's name
// and the system's error text on standard error ("VIDIOC_S_CTRL: ..."), so
// standard output keeps only the console's own texts.
#pragma once

// The request's result (0, or -1 with errno set).
int device_request(int fd, unsigned long request, void* arg);
// The same without a message, where a failure is an answer (the end of a
// list, no event pending, a control the driver does not have).
int device_request_quiet(int fd, unsigned long request, void* arg);
// Prints "<what>: <the error text of errno>" on standard error.
void report_failure(const char* what);
