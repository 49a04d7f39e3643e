/*
 * Builds each menu's text from its table and writes it to standard output in one piece. Ordinary
 * menus are built on first use and then reused; the zoom menu is built anew each time because its
 * heading carries changing numbers.
 */
#include "MenuPrint.h"

#include <stdio.h>

#include <string>

#include "MenuTables.h"

namespace {

std::string Separator(int length) { return std::string(static_cast<size_t>(length), '=') + "\n"; }

// Must agree with decode_choice: index 26, the 27th item, shows '1', which decodes to 27. Later
// indexes would show '1' again.
char ItemLetter(size_t index) { return index < 26 ? static_cast<char>('A' + index) : '1'; }

// heading_line: the heading with its line end.
std::string MenuText(const MenuTable& t, const std::string& heading_line) {
  std::string text = "\n" + Separator(t.separator) + heading_line + Separator(t.separator) + "\n";
  for (size_t i = 0; i < t.count; ++i) {
    text += ItemLetter(i);
    text += ".  ";
    text += t.items[i].text;
    text += "\n";
  }
  return text + t.prompt;
}

void Print(const std::string& text) { fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

// A menu is shown after every input: its text is made once.
void print_menu_text(int menu) {
  // Indexed by menu number, so each menu in the tables except zoom needs a number from 0 to below
  // kMenuStay.
  static std::string texts[kMenuStay];
  const MenuTable* t = find_menu(menu);
  // The zoom table has a null heading, from which no string may be built.
  if (!t || menu == kMenuZoom) return;
  std::string& text = texts[menu];
  if (text.empty()) text = MenuText(*t, std::string(t->heading) + "\n");
  Print(text);
}

void print_zoom_menu(int zoom, int minimum, int maximum) {
  char heading[128];
  snprintf(heading, sizeof heading, ZOOM_MENU_HEADING, zoom, minimum, maximum);
  Print(MenuText(*find_menu(kMenuZoom), heading));
}
