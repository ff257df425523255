/*
 * Builds the sample data that the freight bill tests start from: a carrier company, the access key
 * of an invoice and a draft bill that ties them together. The draft copies its issuer from the
 * company and lists the invoice key as its one document. Its own key is made last, from fields
 * filled in before it. Amounts are in centavos and agree with each other, so a test that changes
 * one of them may have to change the others. Nothing here touches the database.
 */
#include "core/fiscal/cte_apoio.h"

#include "services/fiscal/fiscal_chave_acesso_helper.h"

namespace cte_teste {

// Only the state, its IBGE code and the town follow `uf`; the street, the postal code and the
// state registration stay those of São Paulo.
EmpresaModel transportadora(const QString& cnpj, const QString& uf) {
  EmpresaModel e = EmpresaModel::criar(QStringLiteral("empresa-principal"), cnpj, QStringLiteral("RAPIDO SUL TRANSPORTES LTDA"), uf,
                                       EmpresaModel::codigoUfIbgeDe(uf));
  e.crt = QStringLiteral("3");
  e.nomeFantasia = QStringLiteral("Rápido Sul");
  e.inscricaoEstadual = QStringLiteral("110.042.490.114");
  e.cep = QStringLiteral("01310-100");
  e.logradouro = QStringLiteral("Avenida Paulista");
  e.numero = QStringLiteral("1000");
  e.bairro = QStringLiteral("Bela Vista");
  // Two towns are known: "SP" gives São Paulo, and any other state gives Curitiba with its code
  // 4106902, which fits only "PR".
  e.cidade = uf == QLatin1String("SP") ? QStringLiteral("São Paulo") : QStringLiteral("Curitiba");
  e.codigoMunicipioIbge = uf == QLatin1String("SP") ? QStringLiteral("3550308") : QStringLiteral("4106902");
  e.telefone = QStringLiteral("(11) 3333-4444");
  return e;
}

// The state is fixed at 35 and the model at 55 whatever the issuer. The date lies a week before
// the draft's own issue date.
QString chaveNfe(const QString& cnpjEmitente, qint64 numero) {
  return FiscalChaveAcessoHelper::gerarChaveAcesso(cnpjEmitente, QStringLiteral("35"),
                                                   QDateTime(QDate(2026, 3, 2), QTime(9, 0)), QStringLiteral("55"),
                                                   numero, QStringLiteral("1"), QStringLiteral("1"));
}

CteModel rascunho(const EmpresaModel& empresa, qint64 numero, const QString& chaveNota) {
  CteModel c;
  c.empresaId = empresa.id;
  c.emitenteCnpj = empresa.cnpj;
  c.emitenteNome = empresa.razaoSocial;
  c.numero = numero;
  c.serie = QStringLiteral("1");
  c.ambiente = QStringLiteral("2");
  c.dataEmissao = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 9));
  c.cfopCodigo = QStringLiteral("6353");
  c.naturezaOperacao = QStringLiteral("PRESTACAO DE SERVICO DE TRANSPORTE");
  c.municipioInicioIbge = QStringLiteral("3550308");
  c.municipioInicioNome = QStringLiteral("SAO PAULO");
  c.ufInicio = QStringLiteral("SP");
  c.municipioFimIbge = QStringLiteral("3304557");
  c.municipioFimNome = QStringLiteral("RIO DE JANEIRO");
  c.ufFim = QStringLiteral("RJ");
  c.remetente.tipoPapel = TipoPapelCte::remetente;
  // Kept with its mask; the tests expect 33444555000190 both in the stored row and in the XML.
  c.remetente.cnpjCpf = QStringLiteral("33.444.555/0001-90");
  c.remetente.inscricaoEstadual = QStringLiteral("ISENTO");
  c.remetente.razaoSocial = QStringLiteral("INDUSTRIA DE MOVEIS ALFA LTDA");
  c.remetente.municipioIbge = QStringLiteral("3550308");
  c.remetente.municipioNome = QStringLiteral("SAO PAULO");
  c.remetente.uf = QStringLiteral("SP");
  c.destinatario.tipoPapel = TipoPapelCte::destinatario;
  c.destinatario.cnpjCpf = QStringLiteral("123.456.789-09");
  c.destinatario.razaoSocial = QStringLiteral("JOAO DA SILVA & FILHOS");
  c.destinatario.municipioIbge = QStringLiteral("3304557");
  c.destinatario.municipioNome = QStringLiteral("RIO DE JANEIRO");
  c.destinatario.uf = QStringLiteral("RJ");
  c.destinatario.cep = QStringLiteral("20040-002");
  CteDocumentoOriginarioModel d;
  d.chaveNfe = chaveNota;
  // 4,890.50 in centavos, the same as the total value of the cargo below; the weight of 840 is
  // likewise repeated in the quantity.
  d.valorProdutosCentavos = 489050;
  d.pesoKg = 840.0;
  c.documentos << d;
  CteQuantidadeCargaModel q;
  q.codigoUnidade = QStringLiteral("01");
  q.tipoMedida = QStringLiteral("PESO BRUTO");
  q.quantidade = 840.0;
  c.quantidades << q;
  c.produtoPredominante = QStringLiteral("MOVEIS");
  c.valorTotalCargaCentavos = 489050;
  // The total, the amount receivable, the single component and the ICMS base are all 350.00. The
  // tax of 42.00 is 12% of that base.
  c.valorTotalPrestacaoCentavos = 35000;
  c.valorAReceberCentavos = 35000;
  CteComponenteValorModel comp;
  comp.nome = QStringLiteral("frete valor");
  comp.valorCentavos = 35000;
  c.componentes << comp;
  c.baseCalculoIcmsCentavos = 35000;
  c.valorIcmsCentavos = 4200;
  c.rntrc = QStringLiteral("12345");
  // Comes last because it reads the issue date and the series set above. A test that changes the
  // number, date or series afterwards keeps a key that no longer matches them.
  c.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(empresa.cnpj, empresa.codigoUfIbge, c.dataEmissao,
                                                            QStringLiteral("57"), numero, c.serie, QStringLiteral("1"));
  return c;
}

}  // namespace cte_teste
