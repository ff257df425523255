#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A supplier's NF-e (model 55) as read from its XML. Money in centavos; quantities, unit
// prices and rates as reals. Texts trimmed; an optional text is absent when its element is.

struct NfeEmitenteXmlModel {
  QString cnpjCpf;  // canonical form (letters kept)
  QString razaoSocial = QStringLiteral("Fornecedor Desconhecido");
  std::optional<QString> nomeFantasia;
  std::optional<QString> inscricaoEstadual;
  std::optional<QString> logradouro;
  std::optional<QString> numero;
  std::optional<QString> bairro;
  std::optional<QString> municipio;
  std::optional<QString> uf;
  std::optional<QString> cep;
  std::optional<QString> telefone;

  // The trade name when not blank, else the legal name.
  QString nomeExibicao() const;
};

struct NfeDestinatarioXmlModel {
  QString cnpjCpf;  // canonical form
  QString nome;
  std::optional<QString> uf;
  std::optional<QString> municipio;
};

struct NfeItemXmlModel {
  int numeroItem = 1;
  QString codigoProduto;
  std::optional<QString> codigoBarras;
  QString descricao;
  std::optional<QString> ncm;
  std::optional<QString> cfop;
  QString unidade = QStringLiteral("UN");
  double quantidade = 0;
  double valorUnitario = 0;  // reais
  qint64 valorTotalCentavos = 0;
  std::optional<QString> codigoBarrasTributavel;
  std::optional<QString> unidadeTributavel;
  qint64 valorFreteCentavos = 0;
  qint64 valorSeguroCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorOutrasDespesasCentavos = 0;
  qint64 valorIcmsStCentavos = 0;
  qint64 valorIpiCentavos = 0;
  std::optional<QString> xPed;
  std::optional<QString> nItemPed;
  std::optional<QString> cest;
  std::optional<QString> origem;
  std::optional<QString> csosnCst;
  std::optional<QString> cstPis;
  std::optional<QString> cstCofins;
  std::optional<QString> cstIpi;
  double aliquotaIcms = 0;
  double aliquotaPis = 0;
  double aliquotaCofins = 0;
  double aliquotaIpi = 0;

  // At least 8 decimal digits and not "SEM GTIN".
  bool temCodigoBarrasValido() const;
};

struct NfeDuplicataXmlModel {
  QString numero;
  QDateTime dataVencimento;
  qint64 valorCentavos = 0;
};

struct NfeTransporteXmlModel {
  QString modalidadeFrete = QStringLiteral("9");
  std::optional<QString> transportadoraNome;
  std::optional<QString> transportadoraCnpj;
  std::optional<double> quantidadeVolumes;
  std::optional<double> pesoLiquido;
  std::optional<double> pesoBruto;
};

struct NfeXmlModel {
  QString chaveAcesso;
  QString numero = QStringLiteral("0");
  QString serie = QStringLiteral("1");
  QDateTime dataEmissao;
  QString naturezaOperacao = QStringLiteral("Venda de Mercadorias");
  QString modelo = QStringLiteral("55");
  NfeEmitenteXmlModel emitente;
  std::optional<NfeDestinatarioXmlModel> destinatario;
  QList<NfeItemXmlModel> itens;
  QList<NfeDuplicataXmlModel> duplicatas;
  std::optional<NfeTransporteXmlModel> transporte;
  qint64 valorProdutosCentavos = 0;
  qint64 valorFreteCentavos = 0;
  qint64 valorSeguroCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorOutrasDespesasCentavos = 0;
  qint64 valorStCentavos = 0;
  qint64 valorIpiCentavos = 0;
  qint64 valorTotalCentavos = 0;
  std::optional<QString> informacoesComplementares;
  std::optional<QString> protocolo;
  std::optional<QString> codigoStatus;
  std::optional<QString> motivoStatus;

  // cStat 100, or a protocol number (an authorised-late 150 has one).
  bool isAutorizada() const;
};
