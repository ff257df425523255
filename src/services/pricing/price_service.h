#pragma once

#include "services/precos/price_service.h"
