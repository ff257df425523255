#pragma once

// A store ready to issue NFC-e against the SEFAZ stand-in: the company with its fiscal
// settings and the test CA's client certificate, every authoriser's host at the stand-in,
// products with their fiscal data, and sales recorded as the counter records them. Used by
// the core emission tests and by the counter's end-to-end test (header only: both test
// programs include it).
#include <QDateTime>
#include <QString>

#include <memory>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/document_normalizer.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/test_certificates.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_model.h"
#include "models/produto_model.h"
#include "models/venda_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/produto_repository.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/vendas/vendas_repositorio.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"

namespace emissao_teste {

inline QString pastaSchemasPl010() {
  // the schemas the program ships
  return QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfe/4.00");
}

inline EmpresaModel empresaDoCenario(const QString& cnpj = QStringLiteral("11222333000181")) {
  EmpresaModel e =
      EmpresaModel::criar(QStringLiteral("empresa-principal"), cnpj, QStringLiteral("MERCADO BOA VISTA LTDA"),
                          QStringLiteral("SP"), QStringLiteral("35"));
  e.crt = QStringLiteral("1");
  e.nomeFantasia = QStringLiteral("Mercado Boa Vista");
  e.inscricaoEstadual = QStringLiteral("110042490114");
  e.cep = QStringLiteral("01310100");
  e.logradouro = QStringLiteral("Avenida Paulista");
  e.numero = QStringLiteral("1000");
  e.bairro = QStringLiteral("Bela Vista");
  e.cidade = QStringLiteral("São Paulo");
  e.codigoMunicipioIbge = QStringLiteral("3550308");
  e.telefone = QStringLiteral("1133334444");
  return e;
}

// The company, its settings and certificate in the process-wide database; the authority's
// hosts at `sefaz` when given.
inline void prepararEmpresa(const std::shared_ptr<Database>& db, const SefazTestServer* sefaz,
                            const EmpresaModel& empresa = empresaDoCenario()) {
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
  EmpresaRepository(db).salvar(empresa);
  // a company row the seed made keeps its document on a plain save: this store is another
  db->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ?, uf = ?, codigo_uf_ibge = ? WHERE id = ?"),
                {empresa.cnpj, empresa.uf, empresa.codigoUfIbge, empresa.id});
  // a store whose cash method carries its fiscal code
  db->rawUpdate(QStringLiteral("UPDATE formas_pagamento SET codigo_fiscal_sefaz = '01' WHERE tipo = 'DINHEIRO'"));
  // the head office issues with the company's own data
  db->rawUpdate(QStringLiteral("UPDATE filiais SET uf = ?, cidade = ?, codigo_municipio_ibge = ?, cnpj = NULL, "
                               "inscricao_estadual = NULL"),
                {empresa.uf, empresa.cidade.value_or(QString()), empresa.codigoMunicipioIbge.value_or(QString())});
  EmpresaFiscalConfigModel c = FiscalConfigRepository(db).obterOuCriarPadrao(empresa.id);
  c.ambiente = AmbienteFiscal::homologacao;
  c.cscNfce = QStringLiteral("A1B2C3D4E5F6G7H8I9J0K1L2M3N4O5P6Q7R8");
  c.cscIdToken = QStringLiteral("000001");
  c.emitirNfce = true;
  FiscalConfigRepository(db).salvar(c);
  const auto& certs = TestCertificates::instance();
  EmpresaCertificadoDigitalModel registro;
  registro.empresaId = empresa.id;
  registro.nomeArquivo = QStringLiteral("empresa.pfx");
  // the company's own certificate: one of another CNPJ base would be refused
  registro.certificadoBlob = TestCertificates::clientPkcs12Para(QStringLiteral("EMPRESA TESTE LTDA:") +
                                                                DocumentNormalizer::normalizeCnpj(empresa.cnpj));
  registro.cnpjCertificado = DocumentNormalizer::normalizeCnpj(empresa.cnpj);
  std::tie(registro.senhaCriptografada, registro.senhaNonce) =
      CriptografiaFiscalService::instance().cifrarSenha(certs.clientPkcs12Senha);
  registro.status = QStringLiteral("VALIDO");
  registro.dataValidade = QDateTime::currentDateTime().addYears(1);
  FiscalConfigService::instance().salvarCertificadoDigital(registro);
  if (sefaz) {
    QVariantMap hosts;
    for (const QString& chave : SefazHosts::chavesConfiguracao()) hosts.insert(chave, sefaz->host());
    hosts.insert(SefazSoapService::kChaveCaBundle, TestCertificates::caFile());
    ConfiguracaoRepository(db).setAll(hosts);
  }
  XsdValidator::definirPastasSchemas(pastaSchemasPl010(), {});
}

inline ProdutoModel produtoFiscal(const QString& id, const QString& descricao, qint64 preco, const QString& barras) {
  ProdutoModel p(id, descricao, preco / 2, preco, id);
  p.codigoBarras = barras;
  p.ncm = QStringLiteral("09012100");
  p.csosnCst = QStringLiteral("102");
  p.cstPis = QStringLiteral("49");
  p.cstCofins = QStringLiteral("49");
  p.estoque = 100;
  return p;
}

inline void inserirProdutos(const std::shared_ptr<Database>& db) {
  const auto preparo = preparoDoTeste();
  ProdutoRepository repo(db, SyncOutboxPort::padrao());
  repo.insert(produtoFiscal(QStringLiteral("prod-cafe"), QStringLiteral("CAFE TORRADO 500G"), 1890,
                            QStringLiteral("7891000315507")));
  repo.insert(produtoFiscal(QStringLiteral("prod-arroz"), QStringLiteral("ARROZ TIPO 1 5KG"), 2790,
                            QStringLiteral("7891000100103")));
}

// The open cash session the sales below are recorded in, made when missing.
inline void abrirCaixaDaEmissao(const std::shared_ptr<Database>& db) {
  const auto preparo = preparoDoTeste();
  if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM caixas WHERE id = 'caixa-emissao'")).value_or(0) == 0)
    db->insert(QStringLiteral("caixas"), {{QStringLiteral("id"), QStringLiteral("caixa-emissao")},
                                          {QStringLiteral("data_abertura"), QStringLiteral("2026-01-01T08:00:00.000Z")},
                                          {QStringLiteral("status"), QStringLiteral("ABERTO")},
                                          {QStringLiteral("filial_id"), QStringLiteral("filial-matriz")}});
}

// A finalised cash sale of two coffees and one rice, paid 10000 with change, recorded as the
// counter records it (an open cash session is made for it).
inline VendaModel registrarVenda(const std::shared_ptr<Database>& db, qint64 desconto = 0) {
  abrirCaixaDaEmissao(db);
  VendaModel v;
  auto item = [](const QString& produto, const QString& descricao, double qtd, qint64 preco) {
    VendaItemModel i;
    i.produtoId = produto;
    i.codigoProduto = produto;
    i.descricaoProduto = descricao;
    i.quantidade = qtd;
    i.precoUnitarioCentavos = preco;
    i.totalCentavos = static_cast<qint64>(qtd * preco);
    return i;
  };
  v.itens = {item(QStringLiteral("prod-cafe"), QStringLiteral("CAFE TORRADO 500G"), 2, 1890),
             item(QStringLiteral("prod-arroz"), QStringLiteral("ARROZ TIPO 1 5KG"), 1, 2790)};
  v.subtotalCentavos = 6570;
  v.descontoCentavos = desconto;
  v.totalCentavos = 6570 - desconto;
  v.valorRecebidoCentavos = 10000;
  v.trocoCentavos = 10000 - v.totalCentavos;
  v.caixaId = QStringLiteral("caixa-emissao");
  v.clienteNome = QStringLiteral("Consumidor Final");
  v.formaPagamento = QStringLiteral("Dinheiro");
  VendaPagamentoModel din;
  din.formaPagamentoNome = QStringLiteral("Dinheiro");
  din.valorCentavos = v.totalCentavos;
  din.valorRecebidoCentavos = 10000;
  din.trocoCentavos = v.trocoCentavos;
  v.pagamentos = {din};
  // the case the emission starts from, not what is under test
  const auto preparo = preparoDoTeste();
  return novoVendaRepository(db).finalizarVenda(v, true);
}

}  // namespace emissao_teste
