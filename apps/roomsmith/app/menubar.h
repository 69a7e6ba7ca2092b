// The editor's menu bar and the check marks of its items.
#ifndef NX_ROOMSMITH_APP_MENUBAR_H
#define NX_ROOMSMITH_APP_MENUBAR_H

class nxMenu;

// Sets or clears the check mark of the item (in the menu or its submenus) that carries the
// command; nothing when no item does.
void SetMenuItemChecked(nxMenu* menu, int command, bool checked);

#endif
