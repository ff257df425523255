#pragma once

#include <QString>

#include "screens/main_layout/module_registry.h"

// Hands the origin banner the purchase order detail (the kit cannot reach a screen).
void ligarPedidoCompraAoBanner();
