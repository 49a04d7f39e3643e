// Printing the menus on standard output.
#pragma once

// Every menu but the zoom menu (which shows the zoom first, see
// print_menu): a line end, the separator, the heading, the separator and an
// empty line, one "%c.  %s\n" line per item, and the prompt without a line
// end. Other numbers print nothing.
void print_menu_text(int menu);
// The zoom menu, with the current zoom and the zoom range in its heading.
void print_zoom_menu(int zoom, int minimum, int maximum);
