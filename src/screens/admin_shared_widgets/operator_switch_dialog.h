#pragma once

#include "screens/main_layout/module_access.h"

class AppOverlayDialog;
class QWidget;

// Another operator takes over the computer with login and password, or the dialog leads
// to the full login screen. Returns at once; the frame follows the users holder.
AppOverlayDialog* mostrarModalTrocarUsuario(QWidget* context, ModuleAccess access);
