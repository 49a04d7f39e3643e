#include "MenuPrint.h"

#include <stdio.h>

#include "MenuTables.h"

namespace {

void Separator(int length) {
  for (int i = 0; i < length; ++i) putchar('=');
  putchar('\n');
}

char ItemLetter(size_t index) { return index < 26 ? static_cast<char>('A' + index) : '1'; }

// heading_line: the heading with its line end.
void PrintMenu(const MenuTable& t, const char* heading_line) {
  putchar('\n');
  Separator(t.separator);
  fputs(heading_line, stdout);
  Separator(t.separator);
  putchar('\n');
  for (size_t i = 0; i < t.count; ++i) printf("%c.  %s\n", ItemLetter(i), t.items[i].text);
  fputs(t.prompt, stdout);
}

}  // namespace

void print_menu_text(int menu) {
  const MenuTable* t = find_menu(menu);
  if (!t || menu == kMenuZoom) return;
  char heading[128];
  snprintf(heading, sizeof heading, "%s\n", t->heading);
  PrintMenu(*t, heading);
}

void print_zoom_menu(int zoom, int minimum, int maximum) {
  char heading[128];
  snprintf(heading, sizeof heading, ZOOM_MENU_HEADING, zoom, minimum, maximum);
  PrintMenu(*find_menu(kMenuZoom), heading);
}
