#pragma once

#include <cmath>

// What the NF-e (model 55) emission page holds and computes, without widgets: header,
// recipient, carrier, item lines with their taxes and totals, and the records the page hands
// to the emission, the draft, the preview and the XML copy. Money is held in reais here and
// becomes centavos (halves away from zero) only when it leaves.

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

#include "models/cliente_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "models/forma_pagamento_model.h"
#include "models/natureza_operacao_model.h"
#include "models/produto_model.h"
#include "models/venda_model.h"
#include "services/fiscal/fiscal_document_service.h"

class OutboxPort;
struct NfeItensXmlLidos;

qint64 nfeCentavos(double reais);
// "12,50" and "12.50" alike; none for text that is not a number.
std::optional<double> nfeLerNumero(const QString& texto);
// Two decimals with a point (inputs) or a comma (amounts shown).
QString nfeDuasCasas(double v);
QString nfeReais(double v);
// The same figure without the symbol ("12.345,67"), for a column already headed "(R$)".
QString nfeValor(double v);
// The code of an option list's text: "2" of "2 - Operação não presencial, Internet".
QString nfeCodigoDaOpcao(const QString& opcao);

struct NfeItemUi {
  QString id;
  std::optional<QString> produtoId;
  QString codigo;
  std::optional<QString> codigoBarras;
  QString descricao;
  QString ncm;
  std::optional<QString> cest;
  QString cfop;
  QString unidade = QStringLiteral("UN");
  double quantidade = 1;
  double valorUnitario = 0;
  double desconto = 0;
  double acrescimo = 0;
  std::optional<QString> fotoPath;
  QString origem = QStringLiteral("0");
  QString csosnCstIcms = QStringLiteral("102");
  double aliquotaIcms = 0;
  QString cstPis = QStringLiteral("49");
  double aliquotaPis = 0;
  QString cstCofins = QStringLiteral("49");
  double aliquotaCofins = 0;
  std::optional<QString> cstIpi;
  double aliquotaIpi = 0;

  double base() const { return quantidade * valorUnitario - desconto + acrescimo; }
  // a code whose group has no ICMS (CSOSN 102, CST 40...) takes no base or rate
  bool destacaIcms() const;
  double aliquotaIcmsEfetiva() const;
  double valorIcms() const { return destacaIcms() ? base() * aliquotaIcms / 100 : 0.0; }
  double valorIpi() const { return base() * aliquotaIpi / 100; }
  double valorPis() const { return base() * aliquotaPis / 100; }
  double valorCofins() const { return base() * aliquotaCofins / 100; }
  qint64 precoUnitarioCentavos() const { return nfeCentavos(valorUnitario); }
  qint64 descontoCentavos() const { return nfeCentavos(desconto); }
  qint64 acrescimoCentavos() const { return nfeCentavos(acrescimo); }
  // quantity × the rounded unit price, rounded: the gross value the document stores
  qint64 brutoCentavos() const {
    return static_cast<qint64>(std::llround(quantidade * static_cast<double>(precoUnitarioCentavos())));
  }
  qint64 totalCentavos() const { return brutoCentavos() - descontoCentavos() + acrescimoCentavos(); }
  // The sale line: its own discount; the surcharge travels as the sale's (a line has none).
  VendaItemModel toVendaItem() const;
};

struct NfeCalculoIbpt {
  double estadual = 0;
  double federal = 0;
  QString fonte;
  double municipal = 0;
  double total = 0;
};

// Reads of the initial load and the prefill; each may throw. The page binds them to the
// repositories over the shared database; tests may replace one.
struct NfeEmissaoLeituras {
  std::function<std::optional<EmpresaModel>()> empresa;
  std::function<EmpresaFiscalConfigModel(const QString& empresaId)> fiscalConfig;
  std::function<bool()> permitirEditarValores;
  std::function<QList<NaturezaOperacaoModel>()> naturezas;
  std::function<QList<ClienteModel>()> clientes;
  std::function<QList<ProdutoModel>()> produtos;
  std::function<QList<FormaPagamentoModel>()> formasPagamento;
  std::function<std::optional<VendaModel>(const QString& id)> venda;
  std::function<std::optional<ProdutoModel>(const QString& id)> produto;
  std::function<std::optional<ClienteModel>(const QString& id)> cliente;
  std::function<std::optional<QString>(const QString& cidade, const QString& uf)> codigoMunicipio;
  // Where the page's writes (draft, missing products) queue their changes; none: the synchronisation's.
  OutboxPort* outbox = nullptr;

  static NfeEmissaoLeituras doBanco();
};

// What an emission sends: the sale record, the recipient and carrier, and the road.
struct NfeEmissaoPedido {
  VendaModel venda;
  OpcoesEmissaoNfe opcoes;
  bool derivada = false;                 // through the linked-NF-e road (with opcoes.documentoOrigem)
  QList<ProdutoModel> produtosAusentes;  // to insert before the emission (zero stock, no cost)
};

class NfeEmissaoEstado {
 public:
  // The page's parameters.
  std::optional<VendaModel> venda;
  std::optional<FiscalDocumentoModel> documentoOrigem;
  bool isDerivada = false;

  // Loaded data.
  std::optional<EmpresaModel> empresa;
  std::optional<EmpresaFiscalConfigModel> fiscalConfig;
  QList<NaturezaOperacaoModel> naturezas;
  std::optional<NaturezaOperacaoModel> naturezaSelecionada;
  QList<ProdutoModel> produtos;
  QList<ClienteModel> clientes;
  std::optional<ClienteModel> clienteSelecionado;
  QList<FormaPagamentoModel> formasPagamento;
  std::optional<FormaPagamentoModel> formaPagamentoSelecionada;
  bool permitirEditarValores = false;

  // Header.
  QString modelo = QStringLiteral("55 - NF-e");
  QString finalidade = QStringLiteral("1 - Normal");
  QString tipoOperacao = QStringLiteral("1 - Saída");
  QString serie = QStringLiteral("1");
  QString numero = QStringLiteral("Automático");
  QString dataEmissao;
  QString dataSaida;
  QString indicadorPagamento = QStringLiteral("À vista");
  QString presencaComprador = QStringLiteral("1 - Operação presencial");
  // the default recipient has no IE (indicator 9), so it is a final consumer
  QString consumidorFinal = QStringLiteral("1 - Sim");
  QString indicadorIntermediador = QStringLiteral("0 - Sem intermediador");
  QString cfopPadrao = QStringLiteral("5.102");
  QList<NfeItemUi> itens;
  // The loaded sale's own discount and surcharge (not the lines'): spread over the items once.
  qint64 descontoVendaCentavos = 0;
  qint64 acrescimoVendaCentavos = 0;
  QString infComplementares;
  QString infFisco;
  // The numbered note this page sent and the authority did not authorise: the next press mends
  // it from the page and sends it again under its number instead of issuing another.
  std::optional<QString> documentoEmCorrecaoId;
  // The number this page had authorised: the same operation is not issued a second time.
  std::optional<qint64> numeroAutorizado;

  // Recipient. The state code comes from the company or the customer, never a fixed one.
  QString cpfCnpj, nome, ie, indicadorIe = QStringLiteral("9"), endereco, municipio, ufDestinatario, uf, cep, email,
                             telefone, codigoMunicipio;

  // Carrier, freight and insurance (no control of the page edits the carrier).
  QString modalidadeFrete = QStringLiteral("9");
  QString transpCnpjCpf, transpRazaoSocial, transpIe, transpEndereco, transpMunicipio, transpUf, transpPlaca,
      transpRntrc, transpQtdVolumes, transpEspecie = QStringLiteral("VOLUMES"), transpMarca, transpNumeracao,
                                     transpPesoLiquido, transpPesoBruto;
  QString frete, seguro;

  NfeEmissaoEstado();

  // ---- totals: the centavos the document gets, summed line by line; the screen shows these
  qint64 totalProdutosCentavos() const;
  qint64 totalDescontosCentavos() const;
  qint64 totalAcrescimosCentavos() const;
  qint64 totalNfeCentavos() const;
  // the same in reais, for the screen's texts
  double totalProdutos() const;
  double totalDescontos() const;
  double totalAcrescimos() const;
  double valorFrete() const;
  double valorSeguro() const;
  double baseIcms() const;
  double totalIcms() const;
  double totalIpi() const;
  double totalPis() const;
  double totalCofins() const;
  double totalNfe() const;
  NfeCalculoIbpt calculoIbpt() const;
  // Item values are locked on a linked NF-e unless the setting allows editing them.
  bool valoresBloqueados() const { return isDerivada && !permitirEditarValores; }

  // ---- loading and prefill (reads may throw; the caller logs)
  void carregarDadosIniciais(const NfeEmissaoLeituras& leituras);
  void preencherDadosDaVenda(const VendaModel& v, const NfeEmissaoLeituras& leituras);
  void selecionarCliente(const ClienteModel& c, const NfeEmissaoLeituras& leituras);
  void adicionarProduto(const ProdutoModel& p);
  // Appends a blank line and returns its position.
  int adicionarItemManual();
  void aoSelecionarNatureza(const std::optional<NaturezaOperacaoModel>& n);
  void aplicarItensXml(const NfeItensXmlLidos& lidos);
  void setUf(const QString& texto);

  // ---- leaving the page
  // The purpose or operation type the page's note is not built for, named; none for an outbound sale.
  std::optional<QString> recusaDoTipoDeNota() const;
  // A refusal message, or what to send. `codigoMunicipio` may be filled on the way.
  std::variant<QString, NfeEmissaoPedido> montarEmissao(const NfeEmissaoLeituras& leituras,
                                                        const std::function<bool(const QString&)>& produtoExiste);
  // What an emission left: a numbered note still open to correction is kept for the next press.
  void registrarDesfecho(const ResultadoEmissaoDocumentoFiscal& r);
  FiscalDocumentoModel documentoRascunho() const;
  // What the user edits on the page (header, recipient, carrier, lines, texts) as one text: equal
  // texts hold the same work, so the page knows whether leaving now loses something.
  QString retratoDaEdicao() const;
  // The preview (number 1, provisional key, carrier data); the key is empty when it cannot be built.
  FiscalDocumentoModel documentoPreVisualizacao() const;
  // The document the XML copy is built from; throws when the key cannot be built.
  FiscalDocumentoModel documentoXml() const;
  // The company's state code for the access key: its own, else its UF's from the register.
  std::optional<QString> codigoUfEmpresa() const;
  QString ambienteTexto() const;  // "HOMOLOGACAO" or "PRODUCAO"
  bool empresaComCnpjValido() const;

 private:
  QString serieEfetiva() const;
  QString ufEmpresa() const;
  QString regraIcms(const ProdutoModel& p) const;
  void preencherDestinatarioDoc(FiscalDocumentoModel& d) const;
  QList<FiscalDocumentoItemModel> itensDocumento() const;
};
