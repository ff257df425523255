#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Where a supplier's note stands in goods receipt. Three older names are kept as members
// that write the text of the member they stand for; reading never gives them.
enum class StatusPreEntrada {
  importada,
  aguardandoMercadoria,
  aguardandoConferencia,
  emConferencia,
  conferenciaComDivergencia,
  aguardandoClassificacao,
  emClassificacao,
  aguardandoAprovacao,
  prontaParaEntrada,
  entradaParcial,
  entradaConcluida,
  cancelada,
  comPendencias,
  classificada,
  processada,
};

namespace StatusPreEntradaTexto {
QString paraDb(StatusPreEntrada s);
// Trimmed and upper-cased; older texts mapped; anything else (null too) waits for the goods.
StatusPreEntrada deDb(const QVariant& texto);
}  // namespace StatusPreEntradaTexto

enum class StatusPreEntradaItem { vinculado, naoVinculado, conversaoPendente, classificacaoPendente, ok };

namespace StatusPreEntradaItemTexto {
QString paraDb(StatusPreEntradaItem s);
StatusPreEntradaItem deDb(const QVariant& texto);
}  // namespace StatusPreEntradaItemTexto

// One item of the note, its link to a product and the conversion into the stock unit.
struct PreEntradaItemModel {
  QString id;
  QString preEntradaId;
  int numeroItem = 1;
  QString codigoProdutoFornecedor;
  QString descricaoXml;
  std::optional<QString> eanXml;
  std::optional<QString> ncmXml;
  std::optional<QString> cfopXml;
  QString unidadeXml = QStringLiteral("UN");
  double quantidadeXml = 1;
  qint64 valorUnitarioXmlCentavos = 0;
  qint64 valorTotalXmlCentavos = 0;
  qint64 valorFreteCentavos = 0;
  qint64 valorSeguroCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorOutrasCentavos = 0;
  qint64 valorStCentavos = 0;
  qint64 valorIpiCentavos = 0;
  std::optional<QString> xPed;
  std::optional<QString> nItemPed;
  std::optional<QString> produtoId;
  std::optional<QString> produtoCodigoInterno;
  std::optional<QString> produtoDescricao;
  QString unidadeEstoque = QStringLiteral("UN");
  double fatorConversao = 1;
  double quantidadeEstoque = 1;
  qint64 custoUnitarioEstoqueCentavos = 0;
  double quantidadeFisica = 0;
  double quantidadeAvaria = 0;
  std::optional<QString> lote;
  std::optional<QDateTime> dataValidade;
  std::optional<QString> lotesDetalheJson;
  QString destinacao = QStringLiteral("REVENDA");
  std::optional<QString> cfopEntradaAplicado;
  qint64 custoUnitarioFinalCentavos = 0;
  std::optional<QString> naturezaOperacao;
  std::optional<QString> cfopEntradaInterno;
  QString depositoLocalId = QStringLiteral("PADRAO");
  std::optional<QString> pedidoCompraItemId;
  StatusPreEntradaItem statusItem = StatusPreEntradaItem::naoVinculado;
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  // A new item: a new id when none, and the stock quantity and cost derived from the note.
  void derivar();
  // Landed total (item, freight, insurance, other, ST, IPI, less discount) per stock unit.
  qint64 calcularCustoUnitarioEstoque() const;
  bool temProdutoVinculado() const { return produtoId && !produtoId->isEmpty(); }

  struct Alteracoes {
    std::optional<QString> preEntradaId, produtoId, produtoCodigoInterno, produtoDescricao, unidadeEstoque;
    std::optional<double> fatorConversao, quantidadeFisica, quantidadeAvaria;
    std::optional<QString> lote;
    std::optional<QDateTime> dataValidade;
    std::optional<QString> cfopEntradaInterno, depositoLocalId;
    std::optional<StatusPreEntradaItem> statusItem;
  };
  // Absent values keep the current ones; the stock quantity and cost follow the factor.
  PreEntradaItemModel copyWith(const Alteracoes& a) const;

  // Throws AppException on a date or number that cannot be read.
  static PreEntradaItemModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};

// One supplier note on its way into stock.
struct PreEntradaModel {
  QString id;
  QString empresaId;
  std::optional<QString> fornecedorId;
  std::optional<QString> fornecedorCnpjCpf;
  std::optional<QString> fornecedorRazaoSocial;
  std::optional<QString> fornecedorNomeFantasia;
  std::optional<QString> fornecedorIe;
  std::optional<QString> fornecedorUf;
  std::optional<QString> fornecedorMunicipio;
  QString chaveNfe;
  QString numeroNfe;
  QString serie = QStringLiteral("1");
  QDateTime dataEmissao = QDateTime::currentDateTime();
  qint64 valorTotalCentavos = 0;
  qint64 valorProdutosCentavos = 0;
  qint64 valorFreteCentavos = 0;
  qint64 valorSeguroCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorOutrasDespesasCentavos = 0;
  qint64 valorStCentavos = 0;
  qint64 valorIpiCentavos = 0;
  StatusPreEntrada status = StatusPreEntrada::aguardandoMercadoria;
  QString statusFiscalNfe = QStringLiteral("AUTORIZADA");
  QString statusManifestacao = QStringLiteral("SEM_MANIFESTACAO");
  std::optional<QString> dfeDocumentoId;
  std::optional<QString> pedidoCompraId;
  std::optional<QString> numeroPedidoRelacionado;
  std::optional<QString> dadosTransporteJson;
  std::optional<QString> dadosCobrancaJson;
  std::optional<QString> dadosImpostosJson;
  std::optional<QString> informacoesAdicionais;
  QString depositoPadraoId = QStringLiteral("PADRAO");
  std::optional<QString> observacoes;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> processadoEm;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> terminal;
  std::optional<QDateTime> dataPrevisaoChegada;
  std::optional<QDateTime> dataChegada;
  qint64 volumesRecebidos = 0;
  std::optional<QString> condicaoCarga;
  std::optional<QString> responsavelChegada;
  std::optional<QString> observacoesChegada;
  std::optional<QString> xmlOriginal;
  std::optional<QDateTime> conferenciaIniciadaEm;
  std::optional<QDateTime> conferenciaConcluidaEm;
  std::optional<QString> conferenteId;
  std::optional<QString> conferenteNome;
  bool divergenciasAprovadas = false;
  std::optional<QString> aprovadoPor;
  std::optional<QDateTime> aprovadoEm;
  QList<PreEntradaItemModel> itens;

  int totalItens() const { return static_cast<int>(itens.size()); }
  int itensOk() const;
  int itensSemVinculo() const;
  int itensConversaoPendente() const;
  bool fornecedorCadastrado() const { return fornecedorId && !fornecedorId->isEmpty(); }
  bool temPendencias() const;
  QStringList listaPendencias() const;
  double percentualClassificado() const;
  QString fornecedorNomeExibicao() const;

  PreEntradaModel comItens(const QList<PreEntradaItemModel>& novos) const {
    PreEntradaModel c = *this;
    c.itens = novos;
    return c;
  }

  // Throws AppException on a date or number that cannot be read.
  static PreEntradaModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
