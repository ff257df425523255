/*
 * Opens the goods-receipt screens as pages laid over a widget. The stage screens share etAbrir,
 * which builds the screen with dependencies taken from the widget underneath and gives it the
 * function that closes its page; history follows the same steps by itself, and import leaves them
 * to its own screen class. abrirEtapaEntrada picks the stage from the pre-entry's status.
 * `aoFechar` is passed along to the page, and callers use it to reload.
 */
#include "screens/entrada/entrada_telas.h"

#include "screens/entrada/aguardando_mercadoria_screen.h"
#include "screens/entrada/classificacao_nfe_screen.h"
#include "screens/entrada/conferencia_mercadoria_screen.h"
#include "screens/entrada/divergencias_screen.h"
#include "screens/entrada/historico_entradas_screen.h"
#include "screens/entrada/importar_nfe_screen.h"
#include "screens/fiscal/pagina_sobreposta.h"

namespace {

// Works for a screen whose constructor takes an id and the dependencies, and that has
// setFecharPagina.
template <typename Tela>
void etAbrir(QWidget* contexto, const std::optional<QString>& id, std::function<void()> aoFechar) {
  if (!contexto) return;
  abrirPaginaSobreposta(
      contexto,
      [contexto, id](std::function<void()> fechar) -> QWidget* {
        EntradaDependencias d;
        // Resolved from `contexto` because the new screen has no parent yet to search from. This
        // may also set onVoltar to the layout's navigation, which the next line replaces.
        d.resolverDe(contexto);
        d.onVoltar = fechar;  // the header's "Voltar" is built with the screen: it closes the page
        auto* t = new Tela(id, d);
        // Moved last, as onVoltar needed its own copy first.
        t->setFecharPagina(std::move(fechar));
        return t;
      },
      std::move(aoFechar));
}

}  // namespace

void abrirImportacaoNfe(QWidget* contexto, const QString& arquivoOuXml, std::function<void()> aoFechar) {
  ImportarNfeScreen::abrirComoPagina(contexto, arquivoOuXml, std::move(aoFechar));
}

void abrirClassificacaoNfe(QWidget* contexto, const QString& preEntradaId, std::function<void()> aoFechar) {
  etAbrir<ClassificacaoNfeScreen>(contexto, preEntradaId, std::move(aoFechar));
}

void abrirConferenciaMercadoria(QWidget* contexto, const QString& preEntradaId, std::function<void()> aoFechar) {
  etAbrir<ConferenciaMercadoriaScreen>(contexto, preEntradaId, std::move(aoFechar));
}

void abrirDivergencias(QWidget* contexto, const QString& preEntradaId, std::function<void()> aoFechar) {
  etAbrir<DivergenciasScreen>(contexto, preEntradaId, std::move(aoFechar));
}

void abrirAguardandoMercadoria(QWidget* contexto, const QString& preEntradaId, std::function<void()> aoFechar) {
  etAbrir<AguardandoMercadoriaScreen>(contexto, preEntradaId, std::move(aoFechar));
}

// Repeats etAbrir's steps because this screen's constructor takes no pre-entry id.
void abrirHistoricoEntradas(QWidget* contexto, std::function<void()> aoFechar) {
  if (!contexto) return;
  abrirPaginaSobreposta(
      contexto,
      [contexto](std::function<void()> fechar) -> QWidget* {
        EntradaDependencias d;
        d.resolverDe(contexto);
        d.onVoltar = fechar;
        auto* t = new HistoricoEntradasScreen(d);
        t->setFecharPagina(std::move(fechar));
        return t;
      },
      std::move(aoFechar));
}

// Statuses not named here, comPendencias among them, go to classification. One branch runs per
// call, so `aoFechar` is moved once.
void abrirEtapaEntrada(QWidget* contexto, const PreEntradaModel& pre, std::function<void()> aoFechar) {
  switch (pre.status) {
    case StatusPreEntrada::importada:
    case StatusPreEntrada::aguardandoMercadoria:
      abrirAguardandoMercadoria(contexto, pre.id, std::move(aoFechar));
      return;
    case StatusPreEntrada::aguardandoConferencia:
    case StatusPreEntrada::emConferencia:
      abrirConferenciaMercadoria(contexto, pre.id, std::move(aoFechar));
      return;
    case StatusPreEntrada::conferenciaComDivergencia:
      abrirDivergencias(contexto, pre.id, std::move(aoFechar));
      return;
    default:
      abrirClassificacaoNfe(contexto, pre.id, std::move(aoFechar));
  }
}
