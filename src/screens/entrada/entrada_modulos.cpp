#include <optional>

#include "screens/entrada/aguardando_mercadoria_screen.h"
#include "screens/entrada/classificacao_nfe_screen.h"
#include "screens/entrada/conferencia_mercadoria_screen.h"
#include "screens/entrada/divergencias_screen.h"
#include "screens/entrada/entrada_dependencias.h"
#include "screens/entrada/historico_entradas_screen.h"
#include "screens/entrada/importar_nfe_screen.h"
#include "screens/entrada/painel_entradas_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

namespace {

// the goods-receipt screens go back through the action the layout hands them
template <typename Tela>
ModuleScreenFactory fabricaDaEntrada() {
  return [](QWidget* context, const std::function<void()>& voltar) -> QWidget* {
    EntradaDependencias d;
    d.onVoltar = voltar;
    return new Tela(d, context);
  };
}

// a stage screen opened from the menu, with no pre-entry chosen yet
template <typename Tela>
ModuleScreenFactory fabricaDaEtapa() {
  return [](QWidget* context, const std::function<void()>& voltar) -> QWidget* {
    EntradaDependencias d;
    d.onVoltar = voltar;
    return new Tela(std::nullopt, d, context);
  };
}

}  // namespace

// the stock group's hub opens the panel, its entries sit one level down
QList<LinhaDeModulo> modulosEntrada() {
  return {{"entrada_painel", fabricaDaEntrada<PainelEntradasScreen>()},
          {"compras_entrada", fabricaDaEntrada<PainelEntradasScreen>()},
          {"estoque_entrada_hub", fabricaDaEntrada<PainelEntradasScreen>()},
          {"entrada_importar", fabricaDaEntrada<ImportarNfeScreen>()},
          {"entrada_aguardando_mercadoria", fabricaDaEtapa<AguardandoMercadoriaScreen>()},
          {"entrada_conferencia", fabricaDaEtapa<ConferenciaMercadoriaScreen>()},
          {"entrada_classificacao", fabricaDaEtapa<ClassificacaoNfeScreen>()},
          {"entrada_divergencias", fabricaDaEtapa<DivergenciasScreen>()},
          {"entrada_historico", fabricaDaEntrada<HistoricoEntradasScreen>()}};
}
