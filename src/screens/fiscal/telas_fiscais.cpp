/*
 * Creates the fiscal screens in two ways: the criarTela functions return a screen built on the
 * given context, while the abrir functions hand a builder to abrirPaginaSobreposta, which supplies
 * the callback that closes the page. The settings screen comes both ways with the same wiring:
 * callbacks that open numbering and natures over it, and a sidebar refresh after a save. That
 * wiring is set after construction because it points back at the screen.
 */
#include "screens/fiscal/telas_fiscais.h"

#include <QPointer>

#include "screens/fiscal/empresa_cadastro_fiscal_screen.h"
#include "screens/fiscal/fiscal_dados_catalogos_screen.h"
#include "screens/fiscal/fiscal_ncm_screen.h"
#include "screens/fiscal/naturezas_operacao_screen.h"
#include "screens/fiscal/numeracao_fiscal_screen.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/fiscal/reforma_tributaria_screen.h"
#include "screens/fiscal/regras_fiscais_screen.h"
#include "screens/main_layout/main_layout.h"

namespace {

EmpresaCadastroFiscalDependencias dependenciasConfiguracaoFiscal(QWidget* tela) {
  EmpresaCadastroFiscalDependencias d;
  QPointer<QWidget> t(tela);
  // Passes no branch, so numbering opens with just the company. The QPointer check covers a
  // callback that outlives the screen.
  d.abrirNumeracao = [t](const std::optional<QString>& empresaId) {
    if (t) abrirNumeracaoFiscal(t, empresaId, std::nullopt);
  };
  d.abrirNaturezas = [t](std::function<void()> aoFechar) {
    if (t) abrirNaturezasOperacao(t, std::move(aoFechar));
  };
  return d;
}

// the fiscal group lists NFS-e and CT-e by the company's flags: the menu follows a save at once
void sidebarSegueOSalvo(EmpresaCadastroFiscalScreen* tela) {
  // Queued, so the refresh runs from the event loop after the emit of salvo has returned; tela as
  // context drops the connection when the screen dies.
  QObject::connect(
      tela, &EmpresaCadastroFiscalScreen::salvo, tela, [tela] { MainLayout::recarregarStatusFiscalDe(tela); },
      Qt::QueuedConnection);
}

}  // namespace

QWidget* criarTelaCatalogosFiscais(QWidget* context) { return new FiscalDadosCatalogosScreen(context); }

QWidget* criarTelaNcm(QWidget* context) { return new FiscalNcmScreen(context); }

QWidget* criarTelaRegrasFiscais(QWidget* context) { return new RegrasFiscaisScreen(context); }

QWidget* criarTelaReformaTributaria(QWidget* context) { return new ReformaTributariaScreen(context); }

QWidget* criarTelaConfiguracaoFiscal(QWidget* context) {
  auto* tela = new EmpresaCadastroFiscalScreen({}, context);
  // Needs the finished screen, since the callbacks in d hold a QPointer to it; that is why the
  // constructor above got empty dependencies.
  const auto d = dependenciasConfiguracaoFiscal(tela);
  tela->definirNavegacao(d.abrirNumeracao, d.abrirNaturezas);
  sidebarSegueOSalvo(tela);
  return tela;
}

void abrirNumeracaoFiscal(QWidget* contexto, const std::optional<QString>& empresaId,
                          const std::optional<QString>& filialId, std::function<void()> aoFechar) {
  // The builder captures both ids by value, so it does not depend on the caller's references.
  abrirPaginaSobreposta(
      contexto,
      [empresaId, filialId](std::function<void()> fechar) -> QWidget* {
        NumeracaoFiscalScreen::Dependencias d;
        d.empresaId = empresaId;
        d.filialId = filialId;
        d.onVoltar = fechar;
        return new NumeracaoFiscalScreen(d);
      },
      std::move(aoFechar));
}

void abrirConfiguracaoFiscal(QWidget* contexto, std::function<void()> aoFechar) {
  abrirPaginaSobreposta(
      contexto,
      [](std::function<void()> fechar) -> QWidget* {
        EmpresaCadastroFiscalDependencias d;
        // The back action goes in at construction; nav, made from the screen below, leaves its
        // onVoltar unset.
        d.onVoltar = fechar;
        auto* tela = new EmpresaCadastroFiscalScreen(d);
        const auto nav = dependenciasConfiguracaoFiscal(tela);
        tela->definirNavegacao(nav.abrirNumeracao, nav.abrirNaturezas);
        sidebarSegueOSalvo(tela);
        return tela;
      },
      std::move(aoFechar));
}

void abrirNaturezasOperacao(QWidget* contexto, std::function<void()> aoFechar) {
  abrirPaginaSobreposta(
      contexto,
      [](std::function<void()> fechar) -> QWidget* {
        NaturezasOperacaoScreen::Dependencias d;
        d.onVoltar = fechar;
        return new NaturezasOperacaoScreen(d);
      },
      std::move(aoFechar));
}
