#pragma once

#include <QString>

#include "screens/main_layout/module_registry.h"

// The purchasing screens of the main menu by module id; an empty factory for any other id.
ModuleScreenFactory fabricaCompras(const QString& id);

// Hands the origin banner the purchase order detail (the kit cannot reach a screen).
void ligarPedidoCompraAoBanner();
