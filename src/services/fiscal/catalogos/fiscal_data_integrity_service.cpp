/*
 * Audits the fiscal reference tables first and the registrations that depend on them afterwards,
 * gathering findings with a severity and a suggested remedy into one report. The CFOP, NCM and
 * CEST passes also build sets of codes, which the later product and nature passes look up, so the
 * order of the sections matters. Codes are mostly compared as bare digits, so punctuation in the
 * stored text makes no difference. The report goes back to the caller, while the per-catalogue
 * counts stay in the service until the next audit replaces them.
 */
#include "services/fiscal/catalogos/fiscal_data_integrity_service.h"

#include <QRegularExpression>
#include <QSet>

#include "core/database/database_helper.h"

namespace {

// Keeps ASCII digits only: "6109.10.00" gives "61091000", and NULL gives an empty string. The
// bound of 128 is needed because isDigit also accepts the digits of other scripts, which would not
// match the stored codes.
QString digitos(const QVariant& v) {
  if (v.isNull()) return {};
  QString out;
  for (const QChar c : v.toString())
    if (c.isDigit() && c.unicode() < 128) out.append(c);
  return out;
}

QString aparado(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

QString aspas(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Relies on the conversion's own verdict: empty text, letters or a number beyond 64 bits give
// false. The value itself is not used.
bool inteiro(const QString& s) {
  bool ok = false;
  (void)s.toLongLong(&ok);
  return ok;
}

// The 27 units that must be in the estados table, in upper case because the audit upper-cases each
// sigla before comparing.
const QStringList& ufs() {
  static const QStringList l = {QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
                                QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
                                QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
                                QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
                                QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
                                QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
                                QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};
  return l;
}

}  // namespace

int RelatorioIntegridadeFiscal::contar(SeveridadeIntegridadeFiscal s) const {
  int n = 0;
  for (const OcorrenciaIntegridadeFiscal& o : ocorrencias)
    if (o.severidade == s) ++n;
  return n;
}

// Built without an executor, so each audit on this shared instance asks DatabaseHelper for the
// database instead of holding one from the start.
FiscalDataIntegrityService& FiscalDataIntegrityService::instance() {
  static FiscalDataIntegrityService s;
  return s;
}

FiscalDataIntegrityService::FiscalDataIntegrityService(std::shared_ptr<DatabaseExecutor> db) : db_(std::move(db)) {}

// A failure is not told apart from an empty table. If the estados query throws, for instance, the
// audit goes on and reports all 27 states as absent.
DbRows FiscalDataIntegrityService::_querySafe(DatabaseExecutor& db, const QString& sql) {
  try {
    return db.rawQuery(sql);
  } catch (const std::exception&) {
    return {};
  }
}

RelatorioIntegridadeFiscal FiscalDataIntegrityService::executarAuditoriaCompleta() {
  // Resolved once per run and held in a local shared_ptr, so all the sections read through the
  // same executor and it outlives the queries.
  std::shared_ptr<DatabaseExecutor> db = db_ ? db_ : std::shared_ptr<DatabaseExecutor>(DatabaseHelper::instance().database());
  using S = SeveridadeIntegridadeFiscal;
  RelatorioIntegridadeFiscal r;
  // The arguments come severity first, but the struct is filled in its field order: title,
  // description, severity, suggestion. A change to the field order of OcorrenciaIntegridadeFiscal
  // must be matched here.
  auto achado = [&r](S s, const QString& t, const QString& d, const QString& sug) { r.ocorrencias.append({t, d, s, sug}); };
  // Records how many rows were read and how many have `ativo` equal to 1; a NULL there counts as
  // read but not active. Inserting under the same key replaces the figures of the previous audit.
  auto estatistica = [this](const char* chave, const DbRows& rows) {
    EstatisticasCatalogoFiscal e;
    e.lidos = static_cast<int>(rows.size());
    for (const DbRow& row : rows)
      if (row.value(QStringLiteral("ativo")).toLongLong() == 1) ++e.ativos;
    e.contadoEm = QDateTime::currentDateTime();
    estatisticas_.insert(QString::fromLatin1(chave), e);
  };

  // 1. states
  const DbRows estados = _querySafe(*db, QStringLiteral("SELECT * FROM estados;"));
  estatistica("ESTADOS", estados);
  // Indexed by trimmed, upper-cased sigla, so " sp" is found as "SP". Rows with a blank sigla are
  // left out, and when two rows share one the later row is kept.
  QHash<QString, DbRow> porSigla;
  for (const DbRow& row : estados) {
    const QString s = aparado(row.value(QStringLiteral("sigla"))).toUpper();
    if (!s.isEmpty()) porSigla.insert(s, row);
  }
  for (const QString& uf : ufs()) {
    if (!porSigla.contains(uf)) {
      achado(S::critico, QStringLiteral("UF Ausente no Catálogo"),
             QStringLiteral("A UF ") + uf +
                 QStringLiteral(" não está presente na tabela estados. Operações envolvendo esta UF falharão."),
             QStringLiteral("Executar sincronização dos catálogos fiscais."));
      // Without a row there is no IBGE code to examine; going on would add a second finding for
      // the same absent state.
      continue;
    }
    const QVariant ibge = porSigla.value(uf).value(QStringLiteral("codigo_ibge"));
    const QString texto = ibge.isNull() ? QString() : ibge.toString().trimmed();
    // The state's code is only required to be a number; its length and its match with the state
    // are not checked.
    if (texto.isEmpty() || !inteiro(texto)) {
      achado(S::alto, QStringLiteral("Código IBGE Inválido para UF ") + uf,
             QStringLiteral("O estado ") + uf + QStringLiteral(" possui código IBGE vazio ou inválido: ") +
                 aspas(ibge.isNull() ? QStringLiteral("null") : ibge.toString()) + QLatin1Char('.'),
             QStringLiteral("Atualizar código IBGE oficial do estado."));
    }
  }

  // 2. municipalities
  const DbRows municipios = _querySafe(*db, QStringLiteral("SELECT * FROM municipios;"));
  estatistica("MUNICIPIOS", municipios);
  // Holds well-formed codes only, so malformed ones are counted as out of pattern and do not show
  // up as duplicates of each other.
  QSet<QString> vistos;
  int foraPadrao = 0;
  int orfaos = 0;
  for (const DbRow& row : municipios) {
    const QString codigo = aparado(row.value(QStringLiteral("codigo_ibge")));
    // Both conditions are needed: "3550308" passes, "355030" fails on length and "35503AB" fails
    // on the number. Failures are only counted here and reported together after the loop.
    if (codigo.size() != 7 || !inteiro(codigo)) {
      ++foraPadrao;
    } else {
      // Each repetition gives its own finding, so a code present three times yields two.
      if (vistos.contains(codigo)) {
        achado(S::alto, QStringLiteral("Código IBGE de Município Duplicado"),
               QStringLiteral("O código IBGE ") + codigo + QStringLiteral(" está duplicado para o município ") +
                   aspas(row.value(QStringLiteral("nome")).toString()) + QLatin1Char('.'),
               QStringLiteral("Remover duplicidade e manter código IBGE único."));
      }
      vistos.insert(codigo);
    }
    const QVariant estado = row.value(QStringLiteral("estado_id"));
    // NULL and 0 both mean no state, and so does text that is not a number, since it converts to
    // 0. The id is not looked up in estados.
    if (estado.isNull() || estado.toLongLong() == 0) ++orfaos;
  }
  // One finding carries the whole count, so a badly loaded table does not flood the report with a
  // line per municipality.
  if (orfaos > 0) {
    achado(S::alto, QString::number(orfaos) + QStringLiteral(" Municípios Órfãos"),
           QStringLiteral("Existem ") + QString::number(orfaos) +
               QStringLiteral(" municípios cadastrados sem vínculo com a tabela de estados."),
           QStringLiteral("Re-sincronizar municípios vinculando corretamente com estado_id."));
  }
  if (foraPadrao > 0) {
    achado(S::medio, QString::number(foraPadrao) + QStringLiteral(" Municípios com Código IBGE Fora do Padrão"),
           QStringLiteral("Existem municípios cujo código IBGE não possui os 7 dígitos oficiais."),
           QStringLiteral("Executar carga oficial do IBGE para municípios."));
  }

  // 3. CFOP
  const DbRows cfops = _querySafe(*db, QStringLiteral("SELECT * FROM cfop;"));
  estatistica("CFOP", cfops);
  // Filled with every four-digit code, whatever its `ativo`, and used again by the natures
  // section, which therefore accepts an inactive CFOP as existing.
  QSet<QString> cfopsConhecidos;
  for (const DbRow& row : cfops) {
    const QString codigo = digitos(row.value(QStringLiteral("codigo")));
    if (codigo.size() == 4) {
      if (cfopsConhecidos.contains(codigo)) {
        achado(S::alto, QStringLiteral("CFOP Duplicado: ") + codigo,
               QStringLiteral("O código CFOP ") + codigo + QStringLiteral(" consta mais de uma vez na tabela cfop."),
               QStringLiteral("Unificar registros com UNIQUE em cfop.codigo."));
      }
      cfopsConhecidos.insert(codigo);
      // The first digit gives the direction: 1 to 3 are entries, 5 to 7 are exits. A code starting
      // with another digit gets no direction check.
      const QChar d = codigo.at(0);
      const QString tipo = aparado(row.value(QStringLiteral("tipo_operacao")));
      const bool entrada = d == QLatin1Char('1') || d == QLatin1Char('2') || d == QLatin1Char('3');
      const bool saida = d == QLatin1Char('5') || d == QLatin1Char('6') || d == QLatin1Char('7');
      // Only a direct contradiction is reported: 1102 marked SAIDA is critical, while 1102 with a
      // blank or other `tipo_operacao` passes. The comparison is case-sensitive.
      if (entrada && tipo == QLatin1String("SAIDA")) {
        achado(S::critico, QStringLiteral("CFOP de Entrada Classificado como Saída"),
               QStringLiteral("CFOP ") + codigo + QStringLiteral(" inicia com ") + d +
                   QStringLiteral(" (Entrada) mas está marcado como SAIDA."),
               QStringLiteral("Ajustar tipo_operacao para ENTRADA."));
      } else if (saida && tipo == QLatin1String("ENTRADA")) {
        achado(S::critico, QStringLiteral("CFOP de Saída Classificado como Entrada"),
               QStringLiteral("CFOP ") + codigo + QStringLiteral(" inicia com ") + d +
                   QStringLiteral(" (Saída) mas está marcado como ENTRADA."),
               QStringLiteral("Ajustar tipo_operacao para SAIDA."));
      }
    } else {
      achado(S::alto, QStringLiteral("CFOP com Formato Inválido"),
             QStringLiteral("O CFOP ") + aspas(row.value(QStringLiteral("codigo")).toString()) +
                 QStringLiteral(" não possui 4 dígitos numéricos."),
             QStringLiteral("Corrigir código para padrão SINIEF de 4 dígitos."));
    }
  }

  // 4. NCM
  const DbRows ncms = _querySafe(*db, QStringLiteral("SELECT * FROM ncm;"));
  estatistica("NCM", ncms);
  // Two sets with different uses: `ncmsVistos` finds duplicates within this table, whether active
  // or not, while `ncmsEmVigor` holds the active codes that products are compared with later.
  QSet<QString> ncmsVistos;
  QSet<QString> ncmsEmVigor;
  for (const DbRow& row : ncms) {
    const QString codigo = digitos(row.value(QStringLiteral("codigo")));
    // Taken before the length check, so an active code of the wrong length enters the set too. It
    // cannot match a product, as only eight-digit product codes are looked up, but it does count
    // towards the set's size.
    if (row.value(QStringLiteral("ativo")).toLongLong() == 1) ncmsEmVigor.insert(codigo);
    if (codigo.size() == 8) {
      if (ncmsVistos.contains(codigo)) {
        achado(S::medio, QStringLiteral("NCM Duplicado: ") + codigo,
               QStringLiteral("O NCM ") + codigo + QStringLiteral(" consta duplicado na tabela ncm."),
               QStringLiteral("Remover duplicidade."));
      }
      ncmsVistos.insert(codigo);
    } else {
      achado(S::alto, QStringLiteral("NCM com Tamanho Inválido"),
             QStringLiteral("O NCM ") + aspas(row.value(QStringLiteral("codigo")).toString()) +
                 QStringLiteral(" possui tamanho diferente de 8 dígitos."),
             QStringLiteral("Formatar ou reimportar NCMs oficiais."));
    }
    // Independent of the length check, so one row can yield both a format and a description
    // finding.
    if (aparado(row.value(QStringLiteral("descricao"))).isEmpty()) {
      achado(S::baixo, QStringLiteral("NCM ") + codigo + QStringLiteral(" sem Descrição"),
             QStringLiteral("O NCM ") + codigo + QStringLiteral(" está cadastrado com descrição vazia."),
             QStringLiteral("Atualizar nomenclaturas pelo Siscomex."));
    }
  }

  // 5. CEST
  const DbRows cests = _querySafe(*db, QStringLiteral("SELECT * FROM cest;"));
  estatistica("CEST", cests);
  QSet<QString> cestsEmVigor;
  for (const DbRow& row : cests) {
    // Only active codes are kept for the product check, whereas the format check below covers
    // inactive rows as well.
    if (row.value(QStringLiteral("ativo")).toLongLong() == 1)
      cestsEmVigor.insert(digitos(row.value(QStringLiteral("codigo"))));
    if (digitos(row.value(QStringLiteral("codigo"))).size() != 7) {
      achado(S::alto, QStringLiteral("CEST com Formato Inválido"),
             QStringLiteral("O CEST ") + aspas(row.value(QStringLiteral("codigo")).toString()) +
                 QStringLiteral(" não possui 7 dígitos."),
             QStringLiteral("Ajustar para o padrão de 7 dígitos numéricos."));
    }
  }

  // 6. products. A code missing from a partial table (the essential NCM rows, the short CEST list) proves
  // nothing; against the official tables it no longer exists.
  const bool ncmCompleta = ncmsEmVigor.size() >= 1000;
  // Both sizes count distinct active codes, so repeated or inactive rows do not help a table reach
  // its limit. With 499 active CEST codes the check on products is off; with 500 it is on.
  const bool cestCompleta = cestsEmVigor.size() >= 500;
  // Exactly one digit from 0 to 8, so an empty origin fails as well as "9" or "00". Static, so the
  // pattern is built once and not on each audit.
  static const QRegularExpression origemValida(QStringLiteral("^[0-8]$"));
  // Products marked as deleted stay out of both the checks and the product total.
  const DbRows produtos = _querySafe(*db, QStringLiteral("SELECT * FROM produtos WHERE deletado_em IS NULL;"));
  for (const DbRow& row : produtos) {
    // The findings identify a product by this text alone, so it falls back from the description to
    // the internal code and then to the id.
    QString nome = aparado(row.value(QStringLiteral("descricao")));
    if (nome.isEmpty()) nome = aparado(row.value(QStringLiteral("codigo_interno")));
    if (nome.isEmpty()) nome = QStringLiteral("Produto ") + row.value(QStringLiteral("id")).toString();
    const QString ncm = digitos(row.value(QStringLiteral("ncm")));
    const QString origem = aparado(row.value(QStringLiteral("origem")));
    const QString cfop = digitos(row.value(QStringLiteral("cfop_padrao")));
    const QString cst = digitos(row.value(QStringLiteral("csosn_cst")));
    // Remembers the number of findings before this product's checks, so the end of the loop can
    // tell whether any of them added one.
    const qsizetype antes = r.ocorrencias.size();
    // A chain, so a product gets at most one NCM finding: missing, then wrong length, then not in
    // force. "6109.10" becomes "610910" and is reported as having 6 digits.
    if (ncm.isEmpty()) {
      achado(S::critico, QStringLiteral("Produto sem NCM"),
             QStringLiteral("O produto ") + aspas(nome) +
                 QStringLiteral(" não possui NCM cadastrado. A SEFAZ rejeita notas com NCM ausente."),
             QStringLiteral("Editar o produto e informar um NCM válido de 8 dígitos."));
    } else if (ncm.size() != 8) {
      achado(S::critico, QStringLiteral("Produto com NCM Incompleto"),
             QStringLiteral("O produto ") + aspas(nome) + QStringLiteral(" possui NCM com ") +
                 QString::number(ncm.size()) + QStringLiteral(" dígitos (") + aspas(ncm) +
                 QStringLiteral("). Deve conter exatamente 8 dígitos."),
             QStringLiteral("Corrigir NCM para 8 dígitos numéricos."));
    } else if (ncmCompleta && !ncmsEmVigor.contains(ncm)) {
      achado(S::critico, QStringLiteral("Produto com NCM Fora da Tabela Vigente"),
             QStringLiteral("O produto ") + aspas(nome) + QStringLiteral(" usa o NCM ") + ncm +
                 QStringLiteral(", que não consta da tabela NCM vigente. A SEFAZ rejeita notas com NCM inexistente."),
             QStringLiteral("Editar o produto e escolher o NCM vigente que o classifica."));
    }
    const QString cest = digitos(row.value(QStringLiteral("cest")));
    // Only a complete seven-digit CEST is looked up. A missing or short one is not reported here,
    // since it matters only for products under ST, which are handled below.
    if (cestCompleta && cest.size() == 7 && !cestsEmVigor.contains(cest)) {
      achado(S::alto, QStringLiteral("Produto com CEST Fora da Tabela Vigente"),
             QStringLiteral("O produto ") + aspas(nome) + QStringLiteral(" usa o CEST ") + cest +
                 QStringLiteral(", que não consta dos CEST em vigor (Convênio ICMS 142/18)."),
             QStringLiteral("Editar o produto e escolher um CEST em vigor para o seu NCM."));
    }
    if (!origemValida.match(origem).hasMatch()) {
      achado(S::alto, QStringLiteral("Origem da Mercadoria Inválida"),
             QStringLiteral("O produto ") + aspas(nome) + QStringLiteral(" possui origem ") + aspas(origem) +
                 QStringLiteral(". Deve ser um valor de 0 a 8 (Tabela A Convênio S/Nº 1970)."),
             QStringLiteral("Selecionar a origem correta (ex: 0 - Nacional)."));
    }
    // Checks the length only; unlike the natures, a product's CFOP is not looked up among the
    // known codes.
    if (cfop.size() != 4) {
      achado(S::alto, QStringLiteral("Produto sem CFOP Padrão Válido"),
             QStringLiteral("O produto ") + aspas(nome) + QStringLiteral(" possui CFOP padrão ") + aspas(cfop) +
                 QStringLiteral(". Deve ter 4 dígitos."),
             QStringLiteral("Configurar CFOP padrão (ex: 5102)."));
    }
    // Either the CFOP or the CST is enough to mark the product as ST. The suffix match ignores the
    // first digit, so 5405, 6403 and 1403 all count, and so does CST 500 with CFOP 5102.
    const bool st = cfop.endsWith(QLatin1String("405")) || cfop.endsWith(QLatin1String("403")) ||
                    cst == QLatin1String("500") || cst == QLatin1String("60");
    // Does not depend on how full the CEST table is, because it asks only whether the product has
    // seven digits.
    if (st && digitos(row.value(QStringLiteral("cest"))).size() != 7) {
      achado(S::alto, QStringLiteral("Produto com ST sem CEST Configurado"),
             QStringLiteral("O produto ") + aspas(nome) + QStringLiteral(" tem tributação com ST (CFOP ") + cfop +
                 QStringLiteral(" / CST ") + cst + QStringLiteral(") mas não possui CEST de 7 dígitos."),
             QStringLiteral("Informar o código CEST correspondente ao enquadramento do produto."));
    }
    // Counts products, not findings: one with three findings adds 1.
    if (r.ocorrencias.size() > antes) ++r.produtosComPendencia;
  }

  // 7. natures of operation
  const DbRows naturezas = _querySafe(*db, QStringLiteral("SELECT * FROM naturezas_operacao WHERE ativo = 1;"));
  for (const DbRow& row : naturezas) {
    QString nome = aparado(row.value(QStringLiteral("descricao")));
    if (nome.isEmpty()) nome = QStringLiteral("Natureza ") + row.value(QStringLiteral("id")).toString();
    const QString est = digitos(row.value(QStringLiteral("cfop_padrao_estadual")));
    const QString inter = digitos(row.value(QStringLiteral("cfop_padrao_interestadual")));
    // A blank CFOP is accepted. A filled one must be among the codes read in section 3; there is
    // no minimum table size here, so with an empty cfop table every filled code is reported.
    if (!est.isEmpty() && !cfopsConhecidos.contains(est)) {
      achado(S::alto, QStringLiteral("Natureza com CFOP Padrão Inexistente"),
             QStringLiteral("A natureza ") + aspas(nome) + QStringLiteral(" referencia o CFOP ") + est +
                 QStringLiteral(" que não consta no catálogo oficial."),
             QStringLiteral("Vincular a um CFOP cadastrado na tabela cfop."));
    }
    // Checked apart from the in-state CFOP, so one nature can give two findings.
    if (!inter.isEmpty() && !cfopsConhecidos.contains(inter)) {
      achado(S::alto, QStringLiteral("Natureza com CFOP Interestadual Inexistente"),
             QStringLiteral("A natureza ") + aspas(nome) + QStringLiteral(" referencia o CFOP interestadual ") + inter +
                 QStringLiteral(" que não consta no catálogo oficial."),
             QStringLiteral("Vincular a um CFOP cadastrado na tabela cfop."));
    }
  }

  // 8. profiles: statistics only
  estatistica("IBS_CBS", _querySafe(*db, QStringLiteral("SELECT * FROM perfis_fiscais_ibscbs;")));

  // The number of distinct non-blank siglas found in the table, which is not the number of
  // expected states that passed.
  r.ufsCobertas = static_cast<int>(porSigla.size());
  r.totalMunicipios = static_cast<int>(municipios.size());
  r.totalProdutos = static_cast<int>(produtos.size());
  return r;
}
