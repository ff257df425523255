/*
 * Pairs each fiscal module identifier with a factory, so a screen is built only when its factory
 * is called with the parent widget. The factories written out here ignore the callback they get as
 * second argument. Three of the modules share the documents screen and differ only in the model it
 * is fixed to.
 */
#include <QString>

#include <memory>

#include "core/widgets/app_dialog.h"
#include "repositories/transporte_ativos.h"
#include "screens/fiscal/cte_screen.h"
#include "screens/fiscal/documentos_fiscais_screen.h"
#include "screens/fiscal/naturezas_operacao_screen.h"
#include "screens/fiscal/telas_fiscais.h"
#include "screens/main_layout/modulos_das_pastas.h"

namespace {

// The fiscal documents desk: for both models (empty), or fixed to one.
ModuleScreenFactory fabricaDeskFiscal(const QString& modelo) {
  // modelo is captured by value because the factory is called after this function has returned.
  return [modelo](QWidget* context, const std::function<void()>&) -> QWidget* {
    DocumentosFiscaisScreen::Dependencias d;
    if (!modelo.isEmpty()) d.modeloFixo = modelo;
    return new DocumentosFiscaisScreen(d, context);
  };
}

// Adapts a function that needs just the parent widget to the two-argument factory signature, so
// those screens' classes need not be included here.
ModuleScreenFactory fabricaDe(QWidget* (*criar)(QWidget*)) {
  return [criar](QWidget* context, const std::function<void()>&) -> QWidget* { return criar(context); };
}

}  // namespace

QList<LinhaDeModulo> modulosFiscal() {
  return {{"fiscal_config", fabricaDe(criarTelaConfiguracaoFiscal)},
          {"fiscal_docs_geral", fabricaDeskFiscal(QString())},
          {"fiscal_nfe_55_gestao", fabricaDeskFiscal(QStringLiteral("55"))},
          {"fiscal_nfce_65_gestao", fabricaDeskFiscal(QStringLiteral("65"))},
          {"fiscal_dados_catalogos", fabricaDe(criarTelaCatalogosFiscais)},
          {"fiscal_ncm_tabela", fabricaDe(criarTelaNcm)},
          {"fiscal_regras_fiscais", fabricaDe(criarTelaRegrasFiscais)},
          {"fiscal_reforma_tributaria", fabricaDe(criarTelaReformaTributaria)},
          {"fiscal_cte_57_gestao",
           [](QWidget* context, const std::function<void()>&) -> QWidget* {
             CteScreen::Dependencias d;
             d.transportadoras = std::make_shared<TransportadorasDoCadastro>();
             return new CteScreen(d, context);
           }},
          {"fiscal_naturezas", fabricaPadrao<NaturezasOperacaoScreen>()}};
}
