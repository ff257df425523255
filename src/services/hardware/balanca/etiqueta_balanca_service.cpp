/*
 * Reads scale labels, splitting the digits into prefix, product code, value and check digit
 * according to a branch's configuration, and stores that configuration. Settings come from a cache
 * filled from the database, and a save writes the row, then the cache, then an audit record.
 * interpretar() screens the code and tries the configured layout, then the older ones if allowed;
 * testarEtiqueta() adds the product lookup. The mutex guards the cache map alone and is not held
 * during database calls.
 */
#include "services/hardware/balanca/etiqueta_balanca_service.h"

#include <QDateTime>

#include <cmath>

#include "core/audit/audit_details.h"
#include "core/audit/audit_json.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/log.h"
#include "repositories/produto_repository.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

const QString kTabelaEtiqueta = QStringLiteral("filial_etiqueta_balanca_config");

// Compares against ASCII 0 to 9 because QChar::isDigit() would also accept digits of other
// scripts. "2001-23 " becomes "200123"; text without digits gives an empty string.
QString soDigitos(const QString& texto) {
  QString out;
  out.reserve(texto.size());
  for (const QChar c : texto.trimmed()) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
  }
  return out;
}

// "00123" gives "123", but "000" gives an empty string, so callers have to handle that case.
QString semZerosAEsquerda(const QString& codigo) {
  qsizetype i = 0;
  while (i < codigo.size() && codigo.at(i) == QLatin1Char('0')) ++i;
  return codigo.mid(i);
}

// Walks colunas() instead of the map, so the before and after images of an audit record carry the
// same columns in the same insertion order. A column absent from the row enters as an invalid
// QVariant, and keys outside the list are left out.
QString jsonDaLinha(const QVariantMap& linha) {
  AuditDetails ordenado;
  for (const QString& c : EtiquetaBalancaConfigModel::colunas()) ordenado.insert(c, linha.value(c));
  return AuditJson::dump(AuditJson::fromVariant(QVariant::fromValue(ordenado)));
}

}  // namespace

EtiquetaBalancaService& EtiquetaBalancaService::instance() {
  // Built on first use, with initialization that C++ makes thread-safe. The service keeps a
  // reference to the helper, which must therefore outlive it.
  static EtiquetaBalancaService service(DatabaseHelper::instance(), SyncOutboxPort::padrao());
  return service;
}

EtiquetaBalancaService::EtiquetaBalancaService(DatabaseHelper& helper, OutboxPort& outbox)
    : helper_(helper), produtos_(std::make_unique<ProdutoRepository>(outbox)) {}

// Defined here because destroying the unique_ptr needs the complete ProdutoRepository type, which
// this file includes.
EtiquetaBalancaService::~EtiquetaBalancaService() = default;

std::shared_ptr<Database> EtiquetaBalancaService::db() { return helper_.database(); }

void EtiquetaBalancaService::limparCache() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

// Returns the raw row, or nothing when the branch has none. It also creates the table where
// needed, which salvarConfiguracao() benefits from before its insert.
std::optional<QVariantMap> EtiquetaBalancaService::lerLinha(const QString& empresaId, const QString& filialId) {
  auto database = db();
  // a file opened before the table came along still answers
  DatabaseMigrations::garantirEstruturaEtiquetasBalanca(*database);
  const DbRows rows = database->rawQuery(
      QStringLiteral("SELECT * FROM filial_etiqueta_balanca_config WHERE empresa_id = ? AND filial_id = ? LIMIT 1"),
      {empresaId, filialId});
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}

EtiquetaBalancaConfigModel EtiquetaBalancaService::obterConfiguracao(const QString& empresaId,
                                                                     const QString& filialId) {
  // Has to give the same text as chaveCache(), under which salvarConfiguracao() stores its entry;
  // otherwise a save would not be seen here.
  const QString chave = empresaId + QLatin1Char('-') + filialId;
  {
    std::lock_guard lock(mutex_);
    const auto it = cache_.constFind(chave);
    if (it != cache_.constEnd()) return *it;
  }
  const auto linha = lerLinha(empresaId, filialId);
  // A branch without a row gets the defaults, and these are cached as well, so later calls skip
  // the query until a save or limparCache().
  const EtiquetaBalancaConfigModel config =
      linha ? EtiquetaBalancaConfigModel::fromMap(*linha) : EtiquetaBalancaConfigModel::padrao(empresaId, filialId);
  std::lock_guard lock(mutex_);
  cache_.insert(chave, config);
  return config;
}

double EtiquetaBalancaService::divisorCasasDecimais(int casas) {
  switch (casas) {
    case 0:
      return 1;
    case 1:
      return 10;
    case 2:
      return 100;
    case 3:
      return 1000;
    case 4:
      return 10000;
    // A count outside 0 to 4 is treated as two decimals, so 7 also divides by 100.
    default:
      return 100;
  }
}

bool EtiquetaBalancaService::validarEan13CheckDigit(const QString& codigo) {
  const QString d = soDigitos(codigo);
  if (d.size() != 13) return false;
  int soma = 0;
  // Weights alternate 1 and 3 from the left. For 2001230012649 the first twelve digits sum to 41,
  // and (10 - 1) % 10 gives 9, the last digit. The outer % 10 turns a 10 into 0 when the sum is a
  // multiple of ten.
  for (int i = 0; i < 12; ++i) soma += d.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
  return (10 - soma % 10) % 10 == d.at(12).digitValue();
}

// Cuts the digits by position: prefix, product code, value, then the optional check digit. With
// prefix "2", five code digits, three decimals and a check digit, 2001230012649 yields code
// "00123", value text "001264" and 1.264. The result goes to preco or peso depending on the flag.
EtiquetaBalancaResultado EtiquetaBalancaService::interpretarComParametros(const QString& d, const QString& prefixo,
                                                                          int tamanhoCodigo, int casasDecimais,
                                                                          bool preco, bool temDigito) const {
  const qsizetype l = d.size();
  qsizetype tamPrefixo = 0;
  if (!prefixo.isEmpty() && d.startsWith(prefixo)) {
    // The prefix is skipped only when it matches. If it does not match but the digits start with
    // 0, tamPrefixo stays 0 and the product code is read from the first digit.
    tamPrefixo = prefixo.size();
  } else if (!prefixo.isEmpty() && !d.startsWith(QLatin1Char('0'))) {
    return EtiquetaBalancaResultado::invalida(
        d, QStringLiteral("Código não inicia com o prefixo configurado (%1).").arg(prefixo));
  }
  if (tamanhoCodigo < 0 || tamPrefixo + tamanhoCodigo >= l) {
    return EtiquetaBalancaResultado::invalida(
        d, QStringLiteral("Tamanho do código do produto (%1 dígitos) excede o comprimento da etiqueta.")
               .arg(tamanhoCodigo));
  }
  const QString codigoProduto = d.mid(tamPrefixo, tamanhoCodigo);
  QString semZeros = semZerosAEsquerda(codigoProduto);
  // An all-zero code would otherwise end up as an empty string.
  if (semZeros.isEmpty()) semZeros = QStringLiteral("0");

  std::optional<int> digito;
  bool digitoOk = true;
  qsizetype fim = l;
  // The EAN-13 sum applies to 13 digits. At other lengths the last digit is just taken off the
  // value and recorded, without a sum being computed.
  if (temDigito && l == 13) {
    digito = d.at(12).digitValue();
    digitoOk = validarEan13CheckDigit(d);
    fim = 12;
  } else if (temDigito) {
    digito = d.at(l - 1).digitValue();
    digitoOk = d.at(l - 1).isDigit();
    fim = l - 1;
  }
  // The earlier check used the whole length; this one excludes the check digit. A one-digit prefix
  // with an 11-digit code passes the first on 13 digits (12 < 13) but leaves no value digits here
  // (12 >= 12).
  if (tamPrefixo + tamanhoCodigo >= fim) {
    return EtiquetaBalancaResultado::invalida(
        d, QStringLiteral("Não foi possível extrair a quantidade ou preço da etiqueta."));
  }
  const QString valorTexto = d.mid(tamPrefixo + tamanhoCodigo, fim - tamPrefixo - tamanhoCodigo);
  bool ok = false;
  // interpretar() passes at most 14 digits, which fit in a qlonglong.
  const qlonglong inteiro = valorTexto.toLongLong(&ok);
  if (!ok) {
    return EtiquetaBalancaResultado::invalida(
        d, QStringLiteral("Valor numérico de peso ou preço ilegível na etiqueta: \"%1\".").arg(valorTexto));
  }
  const double valor = static_cast<double>(inteiro) / divisorCasasDecimais(casasDecimais);
  // Tested after the layout checks, so a layout that does not fit is reported as such first. The
  // product code is already known by now and goes along with the failure.
  if (!digitoOk) {
    return EtiquetaBalancaResultado::invalida(
        d,
        QStringLiteral("Não conseguimos validar esta etiqueta. Confira se ela foi "
                       "impressa corretamente (Dígito verificador inválido)."),
        codigoProduto);
  }
  EtiquetaBalancaResultado r;
  r.valido = true;
  r.codigoLido = d;
  r.codigoProduto = codigoProduto;
  r.codigoProdutoSemZeros = semZeros;
  r.valor = valor;
  if (preco) {
    r.preco = valor;
  } else {
    r.peso = valor;
  }
  r.digitoVerificador = digito;
  r.digitoVerificadorValido = true;
  r.tipoConteudo = preco ? QStringLiteral("PRECO") : QStringLiteral("PESO");
  r.casasDecimais = casasDecimais;
  r.tamanhoCodigo = tamanhoCodigo;
  return r;
}

EtiquetaBalancaResultado EtiquetaBalancaService::interpretar(const QString& codigo,
                                                             const EtiquetaBalancaConfigModel& config) const {
  const QString d = soDigitos(codigo);
  const qsizetype l = d.size();
  if (l < 12 || l > 14) {
    return EtiquetaBalancaResultado::invalida(
        codigo, QStringLiteral("Código com tamanho incompatível com etiquetas de balança "
                               "(%1 dígitos). Etiquetas possuem normalmente 12 a 13 dígitos.")
                    .arg(l));
  }
  // Checked before the configured prefix, so a configured prefix such as "7" cannot let these
  // commercial codes through as labels.
  if (d.startsWith(QLatin1String("789")) || d.startsWith(QLatin1String("790"))) {
    return EtiquetaBalancaResultado::invalida(
        codigo,
        QStringLiteral("Código é um EAN-13 comercial padrão GS1 Brasil (789/790), não uma etiqueta de balança."));
  }
  const QString prefixo = config.prefixoEfetivo();
  if (!d.startsWith(prefixo)) {
    return EtiquetaBalancaResultado::invalida(
        codigo, QStringLiteral("Código não inicia com o prefixo de balança configurado (%1).").arg(prefixo));
  }
  const bool preco = config.tipoConteudo.toUpper() == QLatin1String("PRECO");
  const EtiquetaBalancaResultado configurado = interpretarComParametros(
      d, prefixo, config.tamanhoCodigoProduto, config.casasDecimais, preco, config.temDigitoVerificador);
  // Any failure of the configured layout leads to the retries when modoRetrocompativel is on. A
  // wrong check digit on 13 digits is not rescued by them, because the sum covers the whole code
  // whatever the product code length.
  if (configurado.valido || !config.modoRetrocompativel) return configurado;
  // The first length that fits wins, so the order decides between layouts that would all parse.
  // Prefix, decimals and content type still come from the configuration; the code length varies
  // and a check digit is assumed.
  for (const int tamanho : {5, 4, 6}) {
    // the configured layout was already tried
    if (tamanho == config.tamanhoCodigoProduto && prefixo == config.prefixo) continue;
    EtiquetaBalancaResultado legado = interpretarComParametros(d, prefixo, tamanho, config.casasDecimais, preco, true);
    if (legado.valido) {
      legado.isLegado = true;
      return legado;
    }
  }
  // Reports the configured layout's error, not that of the last length tried.
  return configurado;
}

std::optional<ProdutoModel> EtiquetaBalancaService::buscarProdutoPorCodigoBalanca(const QString& codigoProduto) {
  const QString codigo = codigoProduto.trimmed();
  if (codigo.isEmpty()) return std::nullopt;
  // The code is tried exactly as printed first, so a product registered as "00123" wins over one
  // registered as "123".
  if (auto hit = produtos_->buscarPorCodigoComEmbalagem(codigo)) return hit->produto;
  const QString semZeros = semZerosAEsquerda(codigo);
  // Skips a second identical query when there were no leading zeros, and an empty one when the
  // code was all zeros.
  if (!semZeros.isEmpty() && semZeros != codigo) {
    if (auto hit = produtos_->buscarPorCodigoComEmbalagem(semZeros)) return hit->produto;
  }
  return std::nullopt;
}

EtiquetaBalancaResultado EtiquetaBalancaService::testarEtiqueta(const QString& codigo,
                                                                const EtiquetaBalancaConfigModel& config) {
  const EtiquetaBalancaResultado r = interpretar(codigo, config);
  if (!r.valido) return r;
  // Looks up with the zero-padded code, since the search does its own stripping. With no match, an
  // empty optional is passed on.
  return r.copyWithProduto(buscarProdutoPorCodigoBalanca(r.codigoProduto));
}

void EtiquetaBalancaService::salvarConfiguracao(const EtiquetaBalancaConfigModel& config,
                                                const std::optional<QString>& usuarioId,
                                                const std::optional<QString>& usuarioNome) {
  // Must run before the insert, which replaces the old values; the audit record needs them.
  const auto anterior = lerLinha(config.empresaId, config.filialId);
  const QString nome = usuarioNome.value_or(QStringLiteral("Administrador"));
  const EtiquetaBalancaConfigModel gravar = config.copyWith(QDateTime::currentDateTimeUtc(), nome);
  const QVariantMap linha = gravar.toMap();
  // If this throws, the cache keeps the previous configuration and no audit record is written.
  db()->insert(kTabelaEtiqueta, linha, ConflictAlgorithm::Replace);
  {
    std::lock_guard lock(mutex_);
    // Rebuilt from the map that was written, so the cached copy passes through the same conversion
    // as one loaded by obterConfiguracao().
    cache_.insert(gravar.chaveCache(), EtiquetaBalancaConfigModel::fromMap(linha));
  }

  // The configuration is already stored at this point, so a std::exception from the audit is
  // logged and the save still stands.
  try {
    AuditLogFields f;
    f.acao = QStringLiteral("UPDATE");
    f.evento = QStringLiteral("ALTERACAO_CONFIGURACAO_ETIQUETA_BALANCA");
    f.modulo = QStringLiteral("CONFIGURACOES");
    f.entidadeTipo = QStringLiteral("ETIQUETA_BALANCA_CONFIG");
    f.entidadeId = linha.value(QStringLiteral("id")).toString();
    f.descricao = QStringLiteral("Alteração dos parâmetros de leitura de etiquetas de balança na filial %1. Ativo: %2")
                      .arg(gravar.filialId, gravar.ativo ? QStringLiteral("true") : QStringLiteral("false"));
    f.empresaId = gravar.empresaId;
    f.filialId = gravar.filialId;
    f.usuarioId = usuarioId;
    f.usuarioNome = nome;
    f.detalhes = AuditDetails{
        {QStringLiteral("ativo_anterior"),
         anterior ? QVariant(EtiquetaBalancaConfigModel::fromMap(*anterior).ativo) : QVariant()},
        {QStringLiteral("ativo_novo"), gravar.ativo},
        {QStringLiteral("tamanho_codigo_produto"), gravar.tamanhoCodigoProduto},
        {QStringLiteral("casas_decimais"), gravar.casasDecimais},
        {QStringLiteral("tipo_conteudo"), gravar.tipoConteudo.toUpper()},
        {QStringLiteral("tem_digito_verificador"), gravar.temDigitoVerificador},
        {QStringLiteral("modo_retrocompativel"), gravar.modoRetrocompativel},
    };
    // A first save has no earlier row, so the before image is a small status object and
    // ativo_anterior is a null value.
    f.beforeJson = anterior ? jsonDaLinha(*anterior)
                            : AuditJson::dump(AuditJson::fromVariant(QVariant::fromValue(
                                  AuditDetails{{QStringLiteral("status"), QStringLiteral("INEXISTENTE")}})));
    f.afterJson = jsonDaLinha(linha);
    AuditLogRepository(helper_).insert(AuditLogModel(std::move(f)));
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[EtiquetaBalancaService] Erro ao gravar auditoria: %1").arg(QString::fromUtf8(e.what())));
  }
}
