// The node helpers through which the steps read and write sysfs files.
// Internal to the backend: not exported. Paths are the fixed device paths.
#pragma once

extern "C" {

// Reads once, at most 128 bytes, into buffer (no terminator added); the
// count read, or -1 (also for an empty node).
int ft_read_node(const char* path, char* buffer);

// Writes the text whole into an existing node; 0, or -1.
int ft_write_node(const char* path, const char* text);

// Writes the value as decimal text ("%d") into an existing node; 0, or -1.
int ft_write_node_int(const char* path, int value);

}  // extern "C"

// ft_write_node's write, lines and result for a node the caller has open
// on fd (path names it in the lines); fd stays open.
int WriteNodeText(int fd, const char* path, const char* text);
