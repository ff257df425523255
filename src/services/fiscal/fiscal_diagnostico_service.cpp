/*
 * Examines what a company needs for issuing fiscal documents and reports each finding as an item
 * with a severity. executarDiagnostico finds the company and goes on through its registration,
 * settings, certificate, series, products and payment methods; apart from a missing company, a
 * failed check adds its item and the next one still runs, so one pass shows the whole picture.
 * totalBloqueantes and statusGeral summarise the items afterwards. The run is not purely a read:
 * it may create the default settings and the configured series.
 */
#include "services/fiscal/fiscal_diagnostico_service.h"

#include "core/database/escopo_de_operacao.h"
#include "core/utils/document_normalizer.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"

#include <QRegularExpression>

namespace {

// An absent value gives an empty text, so callers can test the length straight away. "8471.30.12"
// gives "84713012".
QString digitosDiag(const std::optional<QString>& t) {
  static const QRegularExpression naoDigito(QStringLiteral("\\D"));
  QString d = t.value_or(QString());
  d.remove(naoDigito);
  return d;
}

// A true answer also proves that the optional holds a value, which callers rely on to dereference
// it.
bool preenchidoDiag(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

ItemDiagnostico itemDiag(const QString& titulo, const QString& detalhe, SeveridadeDiagnostico s) {
  // The item's `destino` keeps its default; a check that can lead the user to a screen sets it
  // afterwards.
  return {titulo, detalhe, s};
}

// The name goes into the series lookup; any environment other than production is looked up as
// HOMOLOGACAO.
QString nomeAmbienteDiag(AmbienteFiscal a) {
  return a == AmbienteFiscal::producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
}

}  // namespace

int RelatorioDiagnosticoFiscal::totalBloqueantes() const {
  int n = 0;
  for (const auto& i : itens) n += i.severidade == SeveridadeDiagnostico::bloqueante ? 1 : 0;
  return n;
}

// One blocking item decides at once, while a warning has to wait for the end of the list because a
// later item may still block. A report without items answers `pronto`.
SeveridadeDiagnostico RelatorioDiagnosticoFiscal::statusGeral() const {
  bool aviso = false;
  for (const auto& i : itens) {
    if (i.severidade == SeveridadeDiagnostico::bloqueante) return SeveridadeDiagnostico::bloqueante;
    aviso = aviso || i.severidade == SeveridadeDiagnostico::aviso;
  }
  return aviso ? SeveridadeDiagnostico::aviso : SeveridadeDiagnostico::pronto;
}

FiscalDiagnosticoService& FiscalDiagnosticoService::instance() {
  static FiscalDiagnosticoService s;
  return s;
}

// A null database is accepted: the repositories used below are then built without one or given the
// null pointer.
FiscalDiagnosticoService::FiscalDiagnosticoService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

// Repository failures are not caught here and reach the caller in place of a report.
RelatorioDiagnosticoFiscal FiscalDiagnosticoService::executarDiagnostico(
    const std::optional<QString>& empresaId) const {
  using S = SeveridadeDiagnostico;
  RelatorioDiagnosticoFiscal r;
  const EmpresaRepository empresas(db_);
  // Without an id, the main company is the one examined.
  const auto empresa = empresaId ? empresas.getPorId(*empresaId) : empresas.getEmpresaPrincipal();
  if (!empresa) {
    r.itens << itemDiag(
        QStringLiteral("Nenhuma Empresa Ativa Encontrada"),
        QStringLiteral("O sistema não localizou o cadastro da empresa. É obrigatório cadastrar a empresa "
                       "antes da emissão fiscal."),
        S::bloqueante);
    // The other checks need a company, so the report ends with this single item and with its
    // company, settings and certificate unset.
    return r;
  }
  const EmpresaModel& e = *empresa;
  r.empresa = e;

  // A CNPJ may carry letters in its first twelve characters: its length is read in the
  // canonical form, never as digits alone.
  if (DocumentNormalizer::hasCnpjLength(e.cnpj)) {
    r.itens << itemDiag(QStringLiteral("CNPJ do Emitente"),
                        QStringLiteral("CNPJ regular cadastrado: %1.").arg(e.cnpjFormatado()), S::pronto);
  } else {
    r.itens << itemDiag(QStringLiteral("CNPJ da Empresa Inválido"),
                        QStringLiteral("O CNPJ \"%1\" não possui 14 dígitos numéricos válidos.").arg(e.cnpj),
                        S::bloqueante);
  }

  // Digits are looked for first; "ISENTO" has none and falls to the next branch. Finding digits
  // also proves the optional holds a value, so it can be dereferenced.
  if (!digitosDiag(e.inscricaoEstadual).isEmpty()) {
    r.itens << itemDiag(QStringLiteral("Inscrição Estadual"),
                        QStringLiteral("Inscrição Estadual cadastrada: %1.").arg(*e.inscricaoEstadual), S::pronto);
  } else if (e.inscricaoEstadual &&
             e.inscricaoEstadual->trimmed().compare(QStringLiteral("ISENTO"), Qt::CaseInsensitive) == 0) {
    // what is stored, named as such: "ISENTO" is not an absent registration
    r.itens << itemDiag(
        QStringLiteral("Inscrição Estadual: ISENTO"),
        QStringLiteral("A empresa está cadastrada como isenta de Inscrição Estadual. A SEFAZ exige a IE do emitente "
                       "nas notas: confira o cadastro na SEFAZ do seu estado."),
        S::bloqueante);
  } else {
    // Also reached by a text with no digits other than "ISENTO", such as "-" or blanks.
    r.itens << itemDiag(
        QStringLiteral("Inscrição Estadual Ausente"),
        QStringLiteral("A empresa emitente não possui Inscrição Estadual (IE) cadastrada. A SEFAZ rejeita "
                       "notas sem IE do emitente."),
        S::bloqueante);
  }

  static const QStringList descricaoCrt{QStringLiteral("1 — Simples Nacional"),
                                        QStringLiteral("2 — Simples Nacional (Excesso de Sublimite)"),
                                        QStringLiteral("3 — Regime Normal (Lucro Presumido / Real)")};
  // The position found here also picks the description: CRT "2" is at index 1, the second text.
  // The match is exact, so an empty value or "4" gives -1 and blocks.
  const int crt = QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}.indexOf(e.crt);
  if (crt >= 0) {
    r.itens << itemDiag(QStringLiteral("Regime Tributário (CRT)"),
                        QStringLiteral("CRT %1 (%2) configurado.").arg(e.crt, descricaoCrt[crt]), S::pronto);
  } else {
    r.itens << itemDiag(QStringLiteral("Regime Tributário (CRT) não Configurado"),
                        QStringLiteral("Selecione o CRT da empresa (1 - Simples Nacional, 2 - Simples sublimite, 3 - "
                                       "Regime Normal)."),
                        S::bloqueante);
  }

  // Adds an item only when the state has no IBGE code. The municipality is still examined below.
  if (EmpresaModel::codigoUfIbgeDe(e.uf).isEmpty())
    r.itens << itemDiag(QStringLiteral("Estado (UF) da Empresa Não Informado"),
                        QStringLiteral("Escolha o estado (UF) da empresa nas Configurações Fiscais: ele define a "
                                       "SEFAZ que autoriza as notas fiscais."),
                        S::bloqueante);
  const QString ibge = digitosDiag(e.codigoMunicipioIbge);
  // A municipality code starts with its state's code: 1505536 agrees with "15" and diverges from
  // "35". When the company has no state code there is nothing to compare, and the 7 digits alone
  // are enough for the next branch.
  if (ibge.size() == 7 && !e.codigoUfIbge.isEmpty() && !ibge.startsWith(e.codigoUfIbge)) {
    r.itens << itemDiag(
        QStringLiteral("Código IBGE Diverge da UF"),
        QStringLiteral("O código IBGE do município (%1) não pertence ao estado (%2 - código %3). Para Pará "
                       "(PA), o código deve iniciar com 15 (ex: 1505536 para Parauapebas).")
            .arg(ibge, e.uf, e.codigoUfIbge),
        S::bloqueante);
  } else if (ibge.size() == 7) {
    r.itens << itemDiag(
        QStringLiteral("Município e Código IBGE"),
        QStringLiteral("%1 / %2 (IBGE: %3).").arg(e.cidade.value_or(QStringLiteral("Cidade")), e.uf, ibge), S::pronto);
  } else {
    // Reached when the code does not have 7 digits, including none at all, which the text shows as
    // "ausente".
    r.itens << itemDiag(QStringLiteral("Código IBGE do Município Incompleto"),
                        QStringLiteral("O código IBGE do município deve conter 7 dígitos (cadastrado: \"%1\").")
                            .arg(e.codigoMunicipioIbge.value_or(QStringLiteral("ausente"))),
                        S::bloqueante);
  }

  // All three fields are required; blanks do not count as filled in.
  if (preenchidoDiag(e.logradouro) && preenchidoDiag(e.numero) && preenchidoDiag(e.bairro)) {
    r.itens << itemDiag(QStringLiteral("Endereço do Estabelecimento"),
                        QStringLiteral("%1, %2 - %3.").arg(*e.logradouro, *e.numero, *e.bairro), S::pronto);
  } else {
    r.itens << itemDiag(QStringLiteral("Endereço da Empresa Incompleto"),
                        QStringLiteral("Logradouro, número e bairro da empresa devem estar preenchidos no cadastro."),
                        S::bloqueante);
    // Applies to the item appended just above, so nothing may be appended between the two.
    r.itens.last().destino = QString::fromLatin1(kDestinoEnderecoEmpresa);
  }

  // Creates the default row for a company that has none, so the checks below always have settings
  // to read. The environment and series chosen here decide which sequences are looked up.
  const EmpresaFiscalConfigModel config =
      (db_ ? FiscalConfigRepository(db_) : FiscalConfigRepository()).obterOuCriarPadrao(e.id);
  r.configuracao = config;
  if (config.ambiente == AmbienteFiscal::producao) {
    r.itens << itemDiag(
        QStringLiteral("Ambiente de Emissão"),
        QStringLiteral("Ambiente ativo: Produção. ATENÇÃO: Emissão em PRODUÇÃO com valor fiscal e jurídico "
                       "real."),
        S::pronto);
  } else {
    // A warning rather than a ready item, so a company in the test environment never gets an
    // overall `pronto`.
    r.itens << itemDiag(QStringLiteral("Ambiente de Emissão"),
                        QStringLiteral("Ambiente ativo: Homologação (Testes). Documentos emitidos em homologação não "
                                       "possuem validade fiscal comercial."),
                        S::aviso);
  }

  const auto certificado =
      (db_ ? CertificadoDigitalRepository(db_) : CertificadoDigitalRepository()).getPorEmpresaId(e.id);
  // Stored as found, empty included, so the report carries the certificate that the item below
  // speaks of.
  r.certificado = certificado;
  if (!certificado) {
    r.itens << itemDiag(
        QStringLiteral("Certificado Digital Não Configurado"),
        QStringLiteral("Nenhum certificado digital A1 (.pfx ou repositório Windows) vinculado à empresa. "
                       "Emissão SEFAZ bloqueada."),
        S::bloqueante);
  } else {
    // The file name stands in for a holder that is absent or empty.
    const QString titular =
        certificado->titular && !certificado->titular->isEmpty() ? *certificado->titular : certificado->nomeArquivo;
    // Whole days, with the remainder dropped: 30 days and 12 hours gives 30 and falls in the
    // warning below, 31 days passes as valid. Without a date the value is -999, under the 30-day
    // limit.
    const qint64 dias =
        certificado->dataValidade ? QDateTime::currentDateTime().secsTo(*certificado->dataValidade) / 86400 : -999;
    // Tested before the day count, so an expired certificate blocks instead of showing as close to
    // its end.
    if (certificado->isExpirado()) {
      r.itens << itemDiag(QStringLiteral("Certificado Digital Expirado"),
                          QStringLiteral("O certificado de \"%1\" expirou em %2. Renove o certificado.")
                              .arg(titular, certificado->validadeFormatada()),
                          S::bloqueante);
    } else if (dias > 30) {
      r.itens << itemDiag(QStringLiteral("Certificado Digital A1 Válido"),
                          QStringLiteral("Titular: %1 (Válido por mais %2 dias).").arg(titular).arg(dias), S::pronto);
    } else {
      r.itens << itemDiag(QStringLiteral("Certificado Próximo do Vencimento"),
                          QStringLiteral("O certificado vence em %1 dias (%2). Prepare a renovação.")
                              .arg(dias)
                              .arg(certificado->validadeFormatada()),
                          S::aviso);
    }
  }

  // Shared by the NFC-e and NF-e checks below.
  FiscalSequenciaRepository series(db_);
  const QString ambiente = nomeAmbienteDiag(config.ambiente);
  if (config.emitirNfce) {
    // Trimmed first, so a token or CSC made of blanks counts as absent.
    const QString token = config.cscIdToken.value_or(QString()).trimmed();
    const QString csc = config.cscNfce.value_or(QString()).trimmed();
    if (token.isEmpty() || csc.isEmpty()) {
      // This branch does not look the series up, so no sequence is created while the CSC is
      // incomplete.
      r.itens << itemDiag(
          QStringLiteral("CSC ou ID Token da NFC-e Ausentes"),
          QStringLiteral("A empresa está com NFC-e habilitada mas o CSC (Código de Segurança) ou ID Token "
                         "não foram configurados."),
          S::bloqueante);
    } else {
      // the diagnosis makes the configured series when it is missing: the program's own
      const EscopoDeOperacao diagnostico = EscopoDeOperacao::sistema(QStringLiteral("diagnóstico fiscal"));
      // Model 65 is the NFC-e. The series is looked up for the environment in use, so the last
      // number shown belongs to that environment.
      const auto s =
          series.obterOuCriarSequencia(ambiente, e.id, QStringLiteral("65"), config.serieNfce, {}, {}, {}, {})
              .sequencia;
      // The item blocks even though the series and the CSC are both configured.
      if (s.bloqueado) {
        r.itens << itemDiag(
            QStringLiteral("Série NFC-e Bloqueada"),
            QStringLiteral("A série %1 da NFC-e está em estado de bloqueio/concorrência.").arg(config.serieNfce),
            S::bloqueante);
      } else {
        r.itens << itemDiag(QStringLiteral("Parâmetros NFC-e e QR Code"),
                            QStringLiteral("Série %1 (Último doc: #%2), CSC cadastrado (Token: %3).")
                                .arg(config.serieNfce)
                                .arg(s.ultimoNumero)
                                .arg(token),
                            S::pronto);
      }
    }
  } else {
    // Switching NFC-e off is a choice, not a defect, so it counts as ready and the CSC is not
    // examined.
    r.itens << itemDiag(QStringLiteral("NFC-e Desabilitada"),
                        QStringLiteral("A emissão de NFC-e (modelo 65) está desativada para esta empresa."), S::pronto);
  }

  // Unlike NFC-e, a disabled NF-e adds no item at all.
  if (config.emitirNfe) {
    // Held to the end of the block, so that a sequence created by the lookup below is made under
    // the program's own name, as for NFC-e.
    const EscopoDeOperacao diagnostico = EscopoDeOperacao::sistema(QStringLiteral("diagnóstico fiscal"));
    // Model 55 is the NF-e. No CSC is asked for here, since that code belongs to the NFC-e.
    const auto s =
        series.obterOuCriarSequencia(ambiente, e.id, QStringLiteral("55"), config.serieNfe, {}, {}, {}, {}).sequencia;
    if (s.bloqueado) {
      r.itens << itemDiag(QStringLiteral("Série NF-e Bloqueada"),
                          QStringLiteral("A série %1 da NF-e está em estado de bloqueio.").arg(config.serieNfe),
                          S::bloqueante);
    } else {
      r.itens << itemDiag(QStringLiteral("NF-e Modelo 55 Habilitada"),
                          QStringLiteral("Série %1 (Último doc: #%2), Natureza padrão: \"%3\".")
                              .arg(config.serieNfe)
                              .arg(s.ultimoNumero)
                              .arg(config.naturezaOperacaoPadraoNfe),
                          S::pronto);
    }
  }

  // The product and payment repositories are built with an outbox; this run only reads through
  // them, so it gives them the null one.
  OutboxNulo semFila;
  const QList<ProdutoModel> produtos = (db_ ? ProdutoRepository(db_, semFila) : ProdutoRepository(semFila)).getAll();
  // Decides the length of the ICMS code asked of each product: three digits (CSOSN, as "102") for
  // CRT 1 and 2, two (CST, as "00") otherwise, an unconfigured CRT included.
  const bool simples = e.crt == QLatin1String("1") || e.crt == QLatin1String("2");
  // Exactly one digit from 0 to 8: an empty origin, "9" and "10" are refused.
  static const QRegularExpression origemValida(QStringLiteral("^[0-8]$"));
  int ativos = 0;
  int incompletos = 0;
  for (const ProdutoModel& p : produtos) {
    // Inactive products count neither in the total nor among the incomplete ones.
    if (!p.ativo) continue;
    ++ativos;
    // Lengths are measured on the digits, so "5.102" is a valid CFOP. The test is on form alone:
    // whether an NCM or CFOP exists in the official tables is not looked up. A product missing
    // several fields is counted once.
    const bool incompleto = digitosDiag(p.ncm).size() != 8 || digitosDiag(p.cfopPadrao).size() != 4 ||
                            !origemValida.match(p.origem.trimmed()).hasMatch() ||
                            digitosDiag(p.csosnCst).size() != (simples ? 3 : 2);
    incompletos += incompleto ? 1 : 0;
  }
  // A catalogue with no active product also ends here, with a total of 0.
  if (incompletos == 0) {
    r.itens << itemDiag(
        QStringLiteral("Catálogo de Produtos em Conformidade Fiscal"),
        QStringLiteral("Todos os %1 produtos ativos possuem NCM, CFOP, Origem e tributação ICMS válidos.").arg(ativos),
        S::pronto);
  } else {
    r.itens << itemDiag(
        QStringLiteral("%1 Produtos com Dados Fiscais Incompletos").arg(incompletos),
        QStringLiteral("Existem %1 produtos ativos sem NCM (8 dígitos), CFOP ou CSOSN/CST configurados. "
                       "Vendas fiscais desses itens serão bloqueadas no PDV.")
            .arg(incompletos),
        S::bloqueante);
  }

  // Keeps the names rather than a count, so the message can tell the user which payment methods to
  // mend.
  QStringList semCodigo;
  int formasAtivas = 0;
  for (const FormaPagamentoModel& f : FormaPagamentoRepository(db_, semFila).getAll(false)) {
    // Inactive payment methods are passed over, as inactive products are.
    if (!f.ativo) continue;
    ++formasAtivas;
    // A code made of blanks counts as missing. Its value is not compared with the list of tPag
    // codes.
    if (f.codigoFiscalSefaz.trimmed().isEmpty()) semCodigo << f.nome;
  }
  // With no active payment method the list is empty too, and the item is ready with a total of 0.
  if (semCodigo.isEmpty()) {
    r.itens << itemDiag(
        QStringLiteral("Formas de Pagamento Mapeadas"),
        QStringLiteral("Todas as %1 formas de pagamento ativas possuem correspondência fiscal SEFAZ (tPag).")
            .arg(formasAtivas),
        S::pronto);
  } else {
    r.itens << itemDiag(QStringLiteral("%1 Formas de Pagamento sem Código SEFAZ").arg(semCodigo.size()),
                        QStringLiteral("As formas: %1 estão sem o código \"tPag\" SEFAZ configurado.")
                            .arg(semCodigo.join(QStringLiteral(", "))),
                        S::bloqueante);
  }
  // The items stay in the order of the checks, not sorted by severity.
  return r;
}
