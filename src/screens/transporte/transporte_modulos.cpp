/*
 * Pairs each transport module key with a function that creates its screen, so the table can be
 * handed over without building a widget.
 */
#include <memory>

#include "repositories/transporte_ativos.h"
#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/transporte/mdfe_screen.h"
#include "screens/transporte/motoristas_screen.h"
#include "screens/transporte/rotas_screen.h"
#include "screens/transporte/seguros_screen.h"
#include "screens/transporte/transportadoras_screen.h"
#include "screens/transporte/veiculos_screen.h"
#include "screens/transporte/viagens_screen.h"

QList<LinhaDeModulo> modulosTransporte() {
  return {{"cad_transportadoras", fabricaPadrao<TransportadorasScreen>()},
          {"transporte_viagens", fabricaPadrao<ViagensScreen>()},
          {"transporte_motoristas", fabricaPadrao<MotoristasScreen>()},
          {"transporte_veiculos", fabricaPadrao<VeiculosScreen>()},
          {"transporte_seguros", fabricaPadrao<SegurosScreen>()},
          {"transporte_rotas", fabricaPadrao<RotasScreen>()},
          {"fiscal_mdfe_58_gestao", [](QWidget* context, const std::function<void()>&) -> QWidget* {
             // The MDF-e screen gets its own factory because its carrier, route and fleet sources
             // must be filled in before it is constructed. The callback argument is ignored, and
             // context becomes the second constructor argument.
             MdfeScreen::Dependencias d;
             d.transportadoras = std::make_shared<TransportadorasDoCadastro>();
             d.rotas = std::make_shared<RotasDoCadastro>();
             d.frota = TransporteDependencias{};
             return new MdfeScreen(d, context);
           }}};
}
