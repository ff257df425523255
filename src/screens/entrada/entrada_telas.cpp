#include "screens/entrada/entrada_telas.h"

#include "screens/entrada/aguardando_mercadoria_screen.h"
#include "screens/entrada/classificacao_nfe_screen.h"
#include "screens/entrada/conferencia_mercadoria_screen.h"
#include "screens/entrada/divergencias_screen.h"
#include "screens/entrada/historico_entradas_screen.h"
#include "screens/entrada/importar_nfe_screen.h"
#include "screens/entrada/painel_entradas_screen.h"
#include "screens/fiscal/pagina_sobreposta.h"

namespace {

template <typename Tela>
void etAbrir(QWidget* contexto, const std::optional<QString>& id, std::function<void()> aoFechar) {
  if (!contexto) return;
  abrirPaginaSobreposta(
      contexto,
      [contexto, id](std::function<void()> fechar) -> QWidget* {
        EntradaDependencias d;
        d.resolverDe(contexto);
        d.onVoltar = {};
        auto* t = new Tela(id, d);
        t->setFecharPagina(std::move(fechar));
        return t;
      },
      std::move(aoFechar));
}

template <typename Tela>
ModuleScreenFactory etFabrica() {
  return [](QWidget* context, const std::function<void()>& voltar) -> QWidget* {
    EntradaDependencias d;
    d.onVoltar = voltar;
    auto* t = new Tela(std::nullopt, d, context);
    return t;
  };
}

}  // namespace

ModuleScreenFactory fabricaEntrada(const QString& id) {
  if (id == QLatin1String("entrada_painel") || id == QLatin1String("compras_entrada") ||
      id == QLatin1String("estoque_entrada_hub"))
    return [](QWidget* context, const std::function<void()>& voltar) -> QWidget* {
      EntradaDependencias d;
      d.onVoltar = voltar;
      return new PainelEntradasScreen(d, context);
    };
  if (id == QLatin1String("entrada_importar"))
    return [](QWidget* context, const std::function<void()>& voltar) -> QWidget* {
      EntradaDependencias d;
      d.onVoltar = voltar;
      return new ImportarNfeScreen(d, context);
    };
  if (id == QLatin1String("entrada_aguardando_mercadoria")) return etFabrica<AguardandoMercadoriaScreen>();
  if (id == QLatin1String("entrada_conferencia")) return etFabrica<ConferenciaMercadoriaScreen>();
  if (id == QLatin1String("entrada_classificacao")) return etFabrica<ClassificacaoNfeScreen>();
  if (id == QLatin1String("entrada_divergencias")) return etFabrica<DivergenciasScreen>();
  if (id == QLatin1String("entrada_historico"))
    return [](QWidget* context, const std::function<void()>& voltar) -> QWidget* {
      EntradaDependencias d;
      d.onVoltar = voltar;
      return new HistoricoEntradasScreen(d, context);
    };
  return {};
}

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

void abrirHistoricoEntradas(QWidget* contexto, std::function<void()> aoFechar) {
  if (!contexto) return;
  abrirPaginaSobreposta(
      contexto,
      [contexto](std::function<void()> fechar) -> QWidget* {
        EntradaDependencias d;
        d.resolverDe(contexto);
        d.onVoltar = {};
        auto* t = new HistoricoEntradasScreen(d);
        t->setFecharPagina(std::move(fechar));
        return t;
      },
      std::move(aoFechar));
}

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
