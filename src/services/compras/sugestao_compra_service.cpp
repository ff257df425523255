#include "services/compras/sugestao_compra_service.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "models/compra_configuracao_model.h"
#include "models/fornecedor_model.h"
#include "models/leitura_linha.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/sugestao_compra_repository.h"

namespace {

constexpr const char* kRegistroSugestao = "cálculo da sugestão de compra";

double realSugestao(const DbRow& r, const char* coluna) {
  return LeituraLinha::real(LeituraLinha::valor(r, coluna), coluna, kRegistroSugestao).value_or(0);
}

std::optional<double> realOpcional(const DbRow& r, const char* coluna) {
  return LeituraLinha::real(LeituraLinha::valor(r, coluna), coluna, kRegistroSugestao);
}

// Fixed decimals the Brazilian way; a value that rounds to zero never shows a minus sign.
QString decimais(double v, int casas) { return MaskUtils::formatarQuantidade(v, casas); }

struct Quantidades {
  double q7 = 0;
  double q30 = 0;
  double qLonga = 0;
};

// Item quantities of `tabela` by product in the three windows; the table and column names
// are this file's own constants.
QHash<QString, Quantidades> somarPorJanela(DatabaseExecutor& db, const QString& sql, const QVariantList& args) {
  QHash<QString, Quantidades> out;
  for (const DbRow& r : db.rawQuery(sql, args)) {
    Quantidades q;
    q.q7 = realSugestao(r, "q7");
    q.q30 = realSugestao(r, "q30");
    q.qLonga = realSugestao(r, "qlonga");
    out.insert(r.value(QStringLiteral("produto_id")).toString(), q);
  }
  return out;
}

struct Vinculo {
  QString fornecedorId;
  QString fornecedorNome;
  bool preferencial = false;
  std::optional<double> prazo;
  std::optional<double> multiplo;
  std::optional<double> minimo;
  qint64 custo = 0;
};

}  // namespace

SugestaoCompraService::SugestaoCompraService(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock& clock)
    : database_(std::move(database)), outbox_(outbox), clock_(clock) {}

SugestaoCompraService::~SugestaoCompraService() = default;

std::shared_ptr<Database> SugestaoCompraService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

int SugestaoCompraService::prioridadeCriticidade(const SugestaoCompraItemModel& item) {
  return CriticidadeSugestao::prioridade(item.criticidade);
}

SugestaoCompraModel SugestaoCompraService::gerarSugestao(const std::optional<QString>& usuarioId) const {
  auto d = db();
  const CompraConfiguracaoModel cfg = CompraConfiguracaoRepository(d, outbox_).getConfiguracao();
  const QDateTime agora = clock_.now().toUTC();
  const QString inicio7 = DateFormatter::toIsoString(agora.addSecs(-604800));
  const QString inicio30 = DateFormatter::toIsoString(agora.addSecs(-2592000));
  const QString inicioLongo =
      DateFormatter::toIsoString(agora.addSecs(-static_cast<qint64>(cfg.periodoAnaliseVendasDias) * 86400));

  const DbRows produtos = d->rawQuery(QStringLiteral(
      "SELECT id, descricao, codigo_barras, codigo_interno, unidade, categoria_id, estoque, estoque_minimo, "
      "preco_custo_centavos FROM produtos WHERE ativo = 1 AND deletado_em IS NULL ORDER BY descricao ASC, id ASC"));
  QHash<QString, QString> categorias;
  for (const DbRow& c : d->rawQuery(QStringLiteral("SELECT id, nome FROM categorias")))
    categorias.insert(c.value(QStringLiteral("id")).toString(), c.value(QStringLiteral("nome")).toString());

  const QHash<QString, Quantidades> vendas = somarPorJanela(
      *d,
      QStringLiteral("SELECT i.produto_id AS produto_id, SUM(CASE WHEN v.data_hora >= ? THEN i.quantidade ELSE 0 END) "
                     "AS q7, SUM(CASE WHEN v.data_hora >= ? THEN i.quantidade ELSE 0 END) AS q30, SUM(i.quantidade) AS "
                     "qlonga FROM venda_itens i INNER JOIN vendas v ON v.id = i.venda_id WHERE v.status = ? AND "
                     "v.data_hora >= ? GROUP BY i.produto_id"),
      {inicio7, inicio30, QStringLiteral("FINALIZADA"), inicioLongo});
  QHash<QString, Quantidades> devolucoes;
  if (cfg.considerarDevolucoes) {
    try {
      devolucoes = somarPorJanela(
          *d,
          QStringLiteral(
              "SELECT i.produto_id AS produto_id, SUM(CASE WHEN d.data_hora >= ? THEN i.quantidade_devolver "
              "ELSE 0 END) AS q7, SUM(CASE WHEN d.data_hora >= ? THEN i.quantidade_devolver ELSE 0 END) AS "
              "q30, SUM(i.quantidade_devolver) AS qlonga FROM devolucao_itens i INNER JOIN devolucoes_venda d "
              "ON d.id = i.devolucao_id WHERE d.data_hora >= ? GROUP BY i.produto_id"),
          {inicio7, inicio30, inicioLongo});
    } catch (const std::exception& e) {
      // the suggestion goes on as if nothing had been returned
      Log::warn(QStringLiteral("[COMPRAS] Devoluções ignoradas na sugestão de compra: ") + QString::fromUtf8(e.what()));
      devolucoes.clear();
    }
  }
  const QHash<QString, double> transito = cfg.considerarPedidosAbertos
                                              ? PedidoCompraRepository(d, outbox_).getMapaQtdEmTransito()
                                              : QHash<QString, double>{};

  // links of live suppliers, a removed link left out; preferred first, then the cheapest
  QHash<QString, QList<Vinculo>> vinculos;
  for (const DbRow& r : d->rawQuery(QStringLiteral(
           "SELECT pf.produto_id AS produto_id, pf.fornecedor_id AS fornecedor_id, pf.preferencial AS preferencial, "
           "pf.prazo_entrega_dias AS prazo_entrega_dias, pf.multiplo_embalagem AS multiplo_embalagem, "
           "pf.quantidade_minima_compra AS quantidade_minima_compra, pf.preco_custo_centavos AS preco_custo_centavos, "
           "f.nome_fantasia AS nome_fantasia, f.razao_social AS razao_social FROM produto_fornecedor pf INNER JOIN "
           "fornecedores f ON f.id = pf.fornecedor_id WHERE f.ativo = 1 AND f.deletado_em IS NULL AND pf.deletado_em "
           "IS NULL ORDER BY pf.preferencial DESC, pf.preco_custo_centavos ASC, pf.id ASC"))) {
    Vinculo v;
    v.fornecedorId = r.value(QStringLiteral("fornecedor_id")).toString();
    const QString fantasia = r.value(QStringLiteral("nome_fantasia")).toString().trimmed();
    v.fornecedorNome = fantasia.isEmpty() ? r.value(QStringLiteral("razao_social")).toString().trimmed() : fantasia;
    v.preferencial = realSugestao(r, "preferencial") == 1;
    v.prazo = realOpcional(r, "prazo_entrega_dias");
    v.multiplo = realOpcional(r, "multiplo_embalagem");
    v.minimo = realOpcional(r, "quantidade_minima_compra");
    v.custo =
        LeituraLinha::inteiro(LeituraLinha::valor(r, "preco_custo_centavos"), "preco_custo_centavos", kRegistroSugestao)
            .value_or(0);
    vinculos[r.value(QStringLiteral("produto_id")).toString()] << v;
  }

  SugestaoCompraModel s;
  s.id = UuidUtil::v7();
  s.dataGeracao = agora;
  s.criadoEm = agora;
  s.status = StatusSugestaoCompra::kGerada;
  s.usuarioId = usuarioId;
  const int alvo = cfg.coberturaDiasPadrao;
  s.itens.reserve(produtos.size());
  for (const DbRow& p : produtos) {
    SugestaoCompraItemModel l;
    l.sugestaoId = s.id;
    l.produtoId = p.value(QStringLiteral("id")).toString();
    l.produtoDescricao =
        p.value(QStringLiteral("descricao")).isNull() ? QString() : p.value(QStringLiteral("descricao")).toString();
    const QVariant barras = p.value(QStringLiteral("codigo_barras"));
    const QVariant interno = p.value(QStringLiteral("codigo_interno"));
    l.produtoCodigo = !barras.isNull() ? barras.toString() : !interno.isNull() ? interno.toString() : QString();
    const QVariant unidade = p.value(QStringLiteral("unidade"));
    l.produtoUnidade = unidade.isNull() ? QStringLiteral("UN") : unidade.toString();
    const QVariant categoria = p.value(QStringLiteral("categoria_id"));
    if (!categoria.isNull() && categorias.contains(categoria.toString()))
      l.categoriaNome = categorias.value(categoria.toString());

    const double fisico = realSugestao(p, "estoque");
    const double minimo = realSugestao(p, "estoque_minimo");
    const qint64 custoProduto =
        LeituraLinha::inteiro(LeituraLinha::valor(p, "preco_custo_centavos"), "preco_custo_centavos", kRegistroSugestao)
            .value_or(0);

    // the preferred link, else the cheapest
    const QList<Vinculo> links = vinculos.value(l.produtoId);
    const Vinculo* escolhido = nullptr;
    for (const Vinculo& v : links)
      if (v.preferencial) {
        escolhido = &v;
        break;
      }
    if (!escolhido && !links.isEmpty()) escolhido = &links.first();
    int leadTime = cfg.prazoEntregaPadraoDias;
    double multiplo = 1;
    double minimoCompra = 1;
    qint64 custoVinculo = 0;
    if (escolhido) {
      l.fornecedorId = escolhido->fornecedorId;
      l.fornecedorNome = escolhido->fornecedorNome;
      if (escolhido->prazo) leadTime = static_cast<int>(*escolhido->prazo);
      multiplo = escolhido->multiplo.value_or(1);
      minimoCompra = escolhido->minimo.value_or(1);
      custoVinculo = escolhido->custo;
    }
    l.custoUnitarioCentavos = custoVinculo > 0 ? custoVinculo : custoProduto;

    const Quantidades vendido = vendas.value(l.produtoId);
    const Quantidades devolvido = devolucoes.value(l.produtoId);
    const double n7 = std::max(0.0, vendido.q7 - devolvido.q7);
    const double n30 = std::max(0.0, vendido.q30 - devolvido.q30);
    const double nLonga = std::max(0.0, vendido.qLonga - devolvido.qLonga);
    double demanda = 0;
    // a period of 0 days has no long window: nothing was sold in it
    if (vendido.qLonga > 0 && cfg.periodoAnaliseVendasDias > 0)
      demanda = n7 / 7.0 * cfg.pesoVenda7d + n30 / 30.0 * cfg.pesoVenda30d +
                nLonga / cfg.periodoAnaliseVendasDias * cfg.pesoVenda90d;

    const double emTransito = transito.value(l.produtoId, 0.0);
    const double projetado = fisico + emTransito;
    double cobertura = 0;
    if (demanda > 0.0001)
      cobertura = std::max(0.0, projetado / demanda);
    else
      cobertura = projetado > 0 ? 999 : 0;
    const double seguranca = minimo > 0 ? minimo : demanda * cfg.estoqueSegurancaDiasPadrao;
    const double pontoPedido = demanda * leadTime + seguranca;

    if (projetado <= 0) {
      l.criticidade = CriticidadeSugestao::kRuptura;
      l.motivoSugestao = QStringLiteral("Estoque esgotado (") + decimais(fisico, 1) + QStringLiteral(" físico, ") +
                         decimais(emTransito, 1) + QStringLiteral(" trânsito)");
    } else if (demanda > 0 && cobertura <= leadTime) {
      l.criticidade = CriticidadeSugestao::kRuptura;
      l.motivoSugestao = QStringLiteral("Risco iminente de ruptura: estoque suporta apenas ") + decimais(cobertura, 1) +
                         QStringLiteral(" dias (Lead time: ") + QString::number(leadTime) + QStringLiteral(" d)");
    } else if (projetado <= pontoPedido) {
      l.criticidade = CriticidadeSugestao::kAlerta;
      l.motivoSugestao = QStringLiteral("Estoque atingiu o ponto de pedido (") + decimais(projetado, 1) +
                         QStringLiteral(" <= ") + decimais(pontoPedido, 1) + QStringLiteral(")");
    } else if (cobertura > 1.5 * alvo) {
      l.criticidade = CriticidadeSugestao::kExcesso;
      l.motivoSugestao = QStringLiteral("Estoque em excesso: suporta ") + decimais(cobertura, 0) +
                         QStringLiteral(" dias (alvo: ") + QString::number(alvo) + QStringLiteral(" d)");
    } else {
      l.criticidade = CriticidadeSugestao::kNormal;
      l.motivoSugestao =
          QStringLiteral("Estoque balanceado: suporta ") + decimais(cobertura, 0) + QStringLiteral(" dias");
    }

    double necessidade = 0;
    double quantidade = 0;
    bool aprovado = false;
    if (l.isRuptura() || l.isAlerta()) {
      const double alvoEstoque = (alvo + leadTime) * demanda + seguranca;
      necessidade = std::max(0.0, alvoEstoque - projetado);
      if (necessidade == 0 && fisico <= 0) necessidade = std::max(1.0, minimo);
      if (necessidade > 0) {
        quantidade = std::max(minimoCompra, necessidade);
        if (multiplo > 1) quantidade = std::ceil(quantidade / multiplo) * multiplo;
        aprovado = true;
      }
    }

    l.estoqueAtual = fisico;
    l.estoqueMinimo = minimo;
    l.estoqueTransito = emTransito;
    l.vendaMediaDiaria = demanda;
    l.previsaoDiasCobertura = cobertura;
    l.diasCoberturaAlvo = alvo;
    l.leadTimeDias = leadTime;
    l.estoqueSeguranca = seguranca;
    l.pontoPedido = pontoPedido;
    l.necessidadeBruta = necessidade;
    l.quantidadeSugerida = quantidade;
    l.atualizarQuantidadeAprovada(quantidade);
    l.aprovadoParaPedido = aprovado && quantidade > 0;
    s.itens << l;
  }

  // equal lines keep the products' order
  std::stable_sort(s.itens.begin(), s.itens.end(),
                   [](const SugestaoCompraItemModel& a, const SugestaoCompraItemModel& b) {
                     const int pa = prioridadeCriticidade(a), pb = prioridadeCriticidade(b);
                     if (pa != pb) return pa < pb;
                     return a.custoTotalCentavos > b.custoTotalCentavos;
                   });
  for (const SugestaoCompraItemModel& l : s.itens) {
    if (l.quantidadeSugerida <= 0) continue;
    ++s.totalItensSugeridos;
    s.totalSugeridoCentavos += l.custoTotalCentavos;
  }
  nlohmann::ordered_json parametros;
  parametros["fornecedor_id"] = nullptr;
  parametros["categoria_id"] = nullptr;
  parametros["cobertura_dias_alvo"] = cfg.coberturaDiasPadrao;
  parametros["periodo_analise_dias"] = cfg.periodoAnaliseVendasDias;
  parametros["gerado_em"] = DateFormatter::toIsoString(agora).toStdString();
  s.parametrosJson = QString::fromStdString(parametros.dump());
  return s;
}

QList<PedidoCompraModel> SugestaoCompraService::converterSugestaoEmPedidos(const SugestaoCompraModel& sugestao,
                                                                           const std::optional<QString>& usuarioId,
                                                                           const std::optional<QString>& usuarioNome,
                                                                           bool confirmarNovaConversao) const {
  QList<SugestaoCompraItemModel> selecionados;
  for (const SugestaoCompraItemModel& l : sugestao.itens)
    if (l.aprovadoParaPedido && l.quantidadeAprovada > 0) selecionados << l;
  if (selecionados.isEmpty())
    throw AppException(QStringLiteral("Nenhum item com quantidade aprovada para gerar pedidos de compra."),
                       kCodigoSemItens);

  // groups by supplier in the order of their first line; no supplier goes to the placeholder
  QStringList ordemGrupos;
  QHash<QString, QList<SugestaoCompraItemModel>> grupos;
  for (const SugestaoCompraItemModel& l : selecionados) {
    const QString chave = l.fornecedorId ? *l.fornecedorId : FornecedorPadrao::kId;
    if (!grupos.contains(chave)) ordemGrupos << chave;
    grupos[chave] << l;
  }

  auto d = db();
  const PedidoCompraRepository pedidos(d, outbox_);
  const SugestaoCompraRepository sugestoes(d, outbox_);
  QList<PedidoCompraModel> criados;
  d->transaction([&](DatabaseTransaction& tx) {
    criados.clear();
    const std::optional<QString> status = SugestaoCompraRepository::statusArmazenado(tx, sugestao.id);
    if (!status) throw AppException(QStringLiteral("A sugestão de compra não está gravada. Gere uma nova sugestão."));
    if (*status == StatusSugestaoCompra::kProcessada && !confirmarNovaConversao)
      throw AppException(QStringLiteral("Esta sugestão já foi convertida em pedidos de compra. Confirme para gerar "
                                        "um novo conjunto de pedidos."),
                         kCodigoJaProcessada);
    pedidos.garantirFornecedorPadrao(tx);
    const QDateTime agora = clock_.now().toUTC();
    for (const QString& fornecedorId : ordemGrupos) {
      const QList<SugestaoCompraItemModel>& linhas = grupos[fornecedorId];
      QList<PedidoCompraItemModel> itens;
      qint64 total = 0;
      for (const SugestaoCompraItemModel& l : linhas) {
        PedidoCompraItemModel i;
        i.produtoId = l.produtoId;
        i.codigoProduto = l.produtoCodigo.value_or(QString());
        i.descricaoProduto = l.produtoDescricao.value_or(QStringLiteral("Produto"));
        i.unidade = l.produtoUnidade.value_or(QStringLiteral("UN"));
        i.quantidadePedida = l.quantidadeAprovada;
        i.quantidadeRecebida = 0;
        i.precoCustoUnitarioCentavos = l.custoUnitarioCentavos;
        i.totalItemCentavos = SugestaoCompraItemModel::custoDe(l.quantidadeAprovada, l.custoUnitarioCentavos);
        i.multiploEmbalagem = 1;
        i.statusItem = StatusItemPedidoCompra::kPendente;
        total += i.totalItemCentavos;
        itens << i;
      }
      PedidoCompraModel p;
      p.numeroPedido = pedidos.gerarProximoNumeroPedido(tx);
      p.fornecedorId = fornecedorId;
      if (fornecedorId == FornecedorPadrao::kId)
        p.fornecedorNome = FornecedorPadrao::kNome;
      else {
        const QString nome = linhas.first().fornecedorNome.value_or(QString()).trimmed();
        p.fornecedorNome = nome.isEmpty() ? QStringLiteral("Fornecedor Principal") : nome;
      }
      p.status = StatusPedidoCompra::kRascunho;
      p.dataEmissao = agora;
      p.criadoEm = agora;
      p.atualizadoEm = agora;
      p.totalItensCentavos = total;
      p.totalPedidoCentavos = total;
      p.sugestaoOrigemId = sugestao.id;
      p.usuarioId = usuarioId;
      p.usuarioNome = usuarioNome;
      criados << pedidos.salvarPedido(tx, p, itens);
    }
    sugestoes.atualizarStatus(tx, sugestao.id, *status);
  });
  return criados;
}
