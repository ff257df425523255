/*
 * Holds the company settings as a key-to-text map filled from the repository and answers typed
 * questions from it. Loading replaces the map and mends missing company names; saving writes to
 * the repository first and to the map after, so a failed write does not show in memory. The
 * getters go through four small readers that differ in how they treat a missing, empty or
 * malformed value, and the printing getters prefer the current terminal's choice. A stored company
 * document is guarded against being swapped for another on both saving paths.
 */
#include "providers/configuracao_provider.h"

#include <exception>

#include "core/app_exception.h"
#include "core/constants/app_colors.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "platform/impressoras/impressora_backend.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/dfe/dfe_manifesto_restart.h"
#include "services/empresa/empresa_configuracoes_hooks.h"
#include "services/empresa/receita_ws_service.h"
#include "services/sync_service/sync_service.h"
#include "services/terminal/terminal_impressao.h"

namespace {

const QString kCnpj = QStringLiteral("cnpj_cpf");

// These keys drive the manifest sync, which has to be restarted when one of them is written.
bool isDfeKey(const QString& k) {
  return k == QStringLiteral("dfe_manifesto_sync_ativo") || k == QStringLiteral("dfe_manifesto_sync_intervalo");
}

// An empty text also gives true, so callers test for emptiness first.
bool allZeros(const QString& digits) {
  for (const QChar c : digits) {
    if (c != QLatin1Char('0')) return false;
  }
  return true;
}

}  // namespace

// With no repository given, a default one is made, so repository_ is not null in the methods
// below.
ConfiguracaoProvider::ConfiguracaoProvider(std::shared_ptr<ConfiguracaoRepository> repository, QObject* parent)
    : AppStateHolder(parent),
      repository_(repository ? std::move(repository) : std::make_shared<ConfiguracaoRepository>()) {}

// Tells a placeholder company name from a real one, ignoring case and outer spaces. " tenant_7 "
// and a blank text count as invalid, while "Tenant Bar" is valid because neither a hyphen nor an
// underscore follows the word.
bool ConfiguracaoProvider::ehTenantOuInvalido(const QString& nome) {
  const QString t = nome.trimmed();
  if (t.isEmpty()) return true;
  const QString upper = t.toUpper();
  return upper.startsWith(QStringLiteral("TENANT-")) || upper.startsWith(QStringLiteral("TENANT_"));
}

QString ConfiguracaoProvider::digitos(const QString& texto) { return DocumentNormalizer::normalizeCpfCnpj(texto); }

// Replaces the map, then repairs the two company names. With razao_social "TENANT-42" and
// nome_estabelecimento "Padaria Sol", razao_social becomes "Padaria Sol" in memory and in the
// table; a valid nome_fantasia is left as it is.
void ConfiguracaoProvider::carregarConfiguracoes() {
  try {
    map_ = repository_->getAll();
    const QString estabelecimento = map_.value(QStringLiteral("nome_estabelecimento")).toString().trimmed();
    const bool razaoInvalida = ehTenantOuInvalido(map_.value(QStringLiteral("razao_social")).toString());
    const bool fantasiaInvalida = ehTenantOuInvalido(map_.value(QStringLiteral("nome_fantasia")).toString());
    // The repair needs a valid source name; otherwise one placeholder would be copied over
    // another.
    if ((razaoInvalida || fantasiaInvalida) && !ehTenantOuInvalido(estabelecimento)) {
      // the names are mended from the store's own name whoever opens the screen
      const EscopoDeOperacao reparo = EscopoDeOperacao::sistema(QStringLiteral("nomes da empresa"));
      for (const auto& [key, invalid] : {std::pair{QStringLiteral("razao_social"), razaoInvalida},
                                         std::pair{QStringLiteral("nome_fantasia"), fantasiaInvalida}}) {
        if (!invalid) continue;
        map_.insert(key, estabelecimento);
        repository_->set(key, estabelecimento);
      }
    }
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("Erro ao carregar configurações: ") + AppException::mensagemDe(e));
  }
  // Runs after a failure too, so the colour and the listeners follow whatever the map holds. If
  // getAll() threw, that is the earlier content.
  AppColors::updatePrimaryColor(corPrimaria());
  emit changed();
}

// An attempt to swap the document returns quietly with a log line, while a missing right comes out
// as an exception from the guard.
void ConfiguracaoProvider::salvarConfiguracao(const QString& chave, const QString& valor) {
  if (chave == kCnpj) {
    const QString stored = digitos(map_.value(kCnpj).toString());
    const QString novo = digitos(valor);
    // The document may be changed while the stored one is empty or all zeros. Comparing canonical
    // forms lets the same document through in another notation.
    if (!stored.isEmpty() && !allZeros(stored) && !novo.isEmpty() && stored != novo) {
      Log::warn(QStringLiteral("[ConfiguracaoProvider] Bloqueada alteração do CNPJ/CPF da empresa: ") + stored +
                QStringLiteral(" -> ") + novo);
      return;
    }
  }
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações"));
  // The table comes before the map: if set() throws, memory keeps the old value and no signal is
  // sent.
  repository_->set(chave, valor);
  map_.insert(chave, valor);
  if (isDfeKey(chave)) DfeManifestoRestart::reiniciar();
  emit changed();
}

// Works on a copy and swaps a differing document for the stored text instead of failing, so the
// other settings in the batch are still saved.
QVariantMap ConfiguracaoProvider::comCnpjProtegido(const QVariantMap& valores) const {
  QVariantMap copia = valores;
  const QString storedText = map_.value(kCnpj).toString();
  const QString stored = digitos(storedText);
  if (!stored.isEmpty() && !allZeros(stored) && copia.contains(kCnpj)) {
    const QString novo = digitos(copia.value(kCnpj).toString());
    if (!novo.isEmpty() && novo != stored) {
      Log::warn(QStringLiteral("[ConfiguracaoProvider] Bloqueada alteração do CNPJ/CPF em salvarTodas: ") + stored +
                QStringLiteral(" -> ") + novo);
      // Puts back the text as stored, not its canonical form, so the saved notation does not
      // change.
      copia.insert(kCnpj, storedText);
    }
  }
  return copia;
}

// Signals at the start and again at the end or on failure, so listeners are told even when the
// exception goes on to the caller. The first signal still shows the old values.
void ConfiguracaoProvider::salvarTodas(const QVariantMap& valores) {
  emit changed();
  try {
    const QVariantMap copia = comCnpjProtegido(valores);
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações"));
    // one transaction: a failure leaves the table and the memory as they were
    repository_->setAll(copia);
    // Values are kept as text whatever type came in, because the readers compare and parse
    // strings.
    for (auto it = copia.constBegin(); it != copia.constEnd(); ++it) map_.insert(it.key(), it.value().toString());
  } catch (...) {
    emit changed();
    throw;
  }
  // Testing the caller's map is enough, since the protected copy differs from it only in the
  // document's value.
  if (valores.contains(QStringLiteral("dfe_manifesto_sync_ativo")) ||
      valores.contains(QStringLiteral("dfe_manifesto_sync_intervalo"))) {
    DfeManifestoRestart::reiniciar();
  }
  try {
    // Receives the whole map, not just the saved pairs. The settings are already stored by now, so
    // a failure here is only logged and does not make the save fail.
    EmpresaConfiguracoesHooks::sincronizarDeConfiguracoes(map_);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Aviso ao sincronizar empresa com tabela empresa: ") + AppException::mensagemDe(e));
  }
  emit changed();
}

// Makes no write and asks for no right, so it must be given only pairs that are already in the
// table. The colour is pushed again because the pairs may include the theme.
void ConfiguracaoProvider::aplicarGravadas(const QVariantMap& valores) {
  for (auto it = valores.constBegin(); it != valores.constEnd(); ++it) map_.insert(it.key(), it.value().toString());
  AppColors::updatePrimaryColor(corPrimaria());
  emit changed();
}

QString ConfiguracaoProvider::obter(const QString& chave, const QString& fallback) const {
  return map_.contains(chave) ? map_.value(chave).toString() : fallback;
}

// Empties memory, has the hook clear the data and store the initial pairs, then reads everything
// back, so the map ends up with what the table holds.
void ConfiguracaoProvider::limparERedefinirParaNovaEmpresa(
    const QVariantMap& iniciais, const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  emit changed();
  map_.clear();
  try {
    QVariantMap protegidos;
    for (auto it = iniciais.constBegin(); it != iniciais.constEnd(); ++it) {
      // Values are turned into their stored form first, since the hook is handed the pairs in
      // place of this class's repository.
      protegidos.insert(it.key(), ConfiguracaoRepository::toStored(it.key(), it.value().toString()));
    }
    EmpresaConfiguracoesHooks::limparDadosParaNovaEmpresa(protegidos, administrador);
    carregarConfiguracoes();
  } catch (...) {
    emit changed();
    throw;
  }
  emit changed();
}

// Returns the answer under the settings' own keys, so a form can take it directly; nothing is
// saved here. The trade name fills two keys, and a failed lookup throws to the caller.
QVariantMap ConfiguracaoProvider::consultarReceitaWS(const QString& cnpj) const {
  const ReceitaWsEmpresa e = ReceitaWsService::instance().consultarCnpj(cnpj);
  return {{QStringLiteral("razao_social"), e.razaoSocial},
          {QStringLiteral("nome_fantasia"), e.nomeFantasia},
          {QStringLiteral("nome_estabelecimento"), e.nomeFantasia},
          {QStringLiteral("cnpj_cpf"), e.cnpj},
          {QStringLiteral("email"), e.email},
          {QStringLiteral("telefone"), e.telefone},
          {QStringLiteral("cep"), e.cep},
          {QStringLiteral("logradouro"), e.logradouro},
          {QStringLiteral("numero"), e.numero},
          {QStringLiteral("complemento"), e.complemento},
          {QStringLiteral("bairro"), e.bairro},
          {QStringLiteral("cidade"), e.cidade},
          {QStringLiteral("uf"), e.uf},
          {QStringLiteral("cnae"), e.cnae}};
}

QString ConfiguracaoProvider::text(const char* key, const QString& def) const {
  const QString k = QString::fromLatin1(key);
  return map_.contains(k) ? map_.value(k).toString() : def;
}

// Only the exact text "true" counts as true: "True" and "1" both give false. The default applies
// only when the key is missing.
bool ConfiguracaoProvider::strict(const char* key, bool def) const {
  const QString k = QString::fromLatin1(key);
  return map_.contains(k) ? map_.value(k).toString() == QStringLiteral("true") : def;
}

// Keeps a missing key apart from an empty value. With def true and emptyValue false, as in
// permitirEstoqueNegativo(), a missing key gives true and an empty one false; "TRUE" and "1" are
// true, any other text false.
bool ConfiguracaoProvider::lenient(const char* key, bool def, bool emptyValue) const {
  const QString k = QString::fromLatin1(key);
  if (!map_.contains(k)) return def;
  const QString v = map_.value(k).toString();
  if (v.isEmpty()) return emptyValue;
  return v.toLower() == QStringLiteral("true") || v == QStringLiteral("1");
}

// Text that is not a whole int, or is out of range, gives the default: " 45 " reads as 45, while
// "abc" and an empty text give def.
int ConfiguracaoProvider::integer(const char* key, int def) const {
  const QString k = QString::fromLatin1(key);
  if (!map_.contains(k)) return def;
  bool ok = false;
  const int v = map_.value(k).toString().trimmed().toInt(&ok);
  return ok ? v : def;
}

// Falls back to the store's name, and to an empty text when that is a placeholder too, so a tenant
// code is not shown as the company's name.
QString ConfiguracaoProvider::razaoSocial() const {
  const QString v = text("razao_social");
  if (!ehTenantOuInvalido(v)) return v.trimmed();
  const QString est = text("nome_estabelecimento");
  return ehTenantOuInvalido(est) ? QString() : est.trimmed();
}

QString ConfiguracaoProvider::nomeFantasia() const {
  const QString v = text("nome_fantasia");
  if (!ehTenantOuInvalido(v)) return v.trimmed();
  const QString est = text("nome_estabelecimento");
  return ehTenantOuInvalido(est) ? QString() : est.trimmed();
}

// Takes the first valid name in this order and ends with a fixed word, so the result is not empty.
QString ConfiguracaoProvider::nomeEstabelecimento() const {
  for (const char* key : {"nome_estabelecimento", "nome_fantasia", "razao_social"}) {
    const QString v = text(key);
    if (!ehTenantOuInvalido(v)) return v.trimmed();
  }
  return QStringLiteral("Empresa");
}

// A stored address wins. Otherwise the filled parts are joined, so a street "Rua A", number "10"
// and city "Recife" give "Rua A, 10, Recife" with no gap for the missing district.
QString ConfiguracaoProvider::endereco() const {
  const QString stored = text("endereco");
  if (!stored.isEmpty()) return stored;
  QStringList parts;
  for (const QString& p : {logradouro(), numero(), bairro(), cidade(), uf()}) {
    if (!p.isEmpty()) parts << p;
  }
  return parts.join(QStringLiteral(", "));
}

QString ConfiguracaoProvider::logoPath() const { return isEmpresaTeste() ? QString() : text("logo_path"); }

// An all-zero document marks a test company; failing that, the names decide, in any letter case.
// logoPath() gives no logo for such a company.
bool ConfiguracaoProvider::isEmpresaTeste() const {
  const QString d = digitos(cnpjCpf());
  if (!d.isEmpty() && allZeros(d)) return true;
  const QString names = (nomeFantasia() + QLatin1Char(' ') + razaoSocial()).toLower();
  return names.contains(QStringLiteral("balcora testes")) || names.contains(QStringLiteral("empresa teste"));
}

bool ConfiguracaoProvider::terminalPareado() const {
  const QString tenant = text("saas_tenant_id").trimmed();
  return !text("saas_terminal_token").trimmed().isEmpty() && !SyncService::tenantProvisorio(tenant);
}

// Needs a document of an accepted length, or all zeros, plus a usable name. Pairing stands in only
// for an empty document; one of 13 characters that is not all zeros fails even on a paired
// terminal.
bool ConfiguracaoProvider::temEmpresaConfigurada() const {
  const QString d = digitos(cnpjCpf());
  const bool documento = d.size() == 11 || d.size() == 12 || d.size() == 14 || (!d.isEmpty() && allZeros(d));
  // a terminal paired by code to a company the server keeps without a document has no CNPJ
  // here, and is still that company's
  return (documento || (d.isEmpty() && terminalPareado())) &&
         (!razaoSocial().trimmed().isEmpty() || !nomeFantasia().trimmed().isEmpty());
}

// A terminal may have print settings without a printer of its own, so both levels are tested
// before falling back to the company's setting.
QString ConfiguracaoProvider::impressoraNome() const {
  if (auto t = TerminalAtual::impressao(); t && t->impressoraComprovante) return *t->impressoraComprovante;
  return text("impressora_nome", ImpressoraBackend::nomePadraoSistema());
}

QString ConfiguracaoProvider::tamanhoPapel() const {
  if (auto t = TerminalAtual::impressao(); t && t->tamanhoPapel) return *t->tamanhoPapel;
  return text("tamanho_papel", QStringLiteral("80mm (Bobina Padrão)"));
}

bool ConfiguracaoProvider::cortarPapel() const {
  if (auto t = TerminalAtual::impressao(); t && t->cortarPapel) return *t->cortarPapel;
  return strict("cortar_papel", true);
}

bool ConfiguracaoProvider::imprimirAutomatico() const {
  if (auto t = TerminalAtual::impressao(); t && t->imprimirAutomatico) return *t->imprimirAutomatico;
  return strict("imprimir_automatico", true);
}

// Unlike the getters above, this takes the terminal's number whenever terminal settings exist,
// because that field is not optional.
int ConfiguracaoProvider::viasImpressao() const {
  if (auto t = TerminalAtual::impressao()) return t->viasImpressao;
  return integer("vias_impressao", 1);
}

// The default is also the floor: a stored 15 gives 60, and 90 stays 90.
int ConfiguracaoProvider::dfeManifestoSyncIntervalo() const {
  const int v = integer("dfe_manifesto_sync_intervalo", 60);
  return v < 60 ? 60 : v;
}

// Zero and negative values give the default and are not raised to 1, so 0 becomes 30 while 1 is
// kept.
int ConfiguracaoProvider::cobrancaDiasVencimentoPadrao() const {
  const int v = integer("cobranca_dias_vencimento_padrao", 30);
  return v <= 0 ? 30 : v;
}

// Tests for the key, not for its text, so a sender stored as empty is returned empty; only a
// missing key falls back to the company's e-mail.
QString ConfiguracaoProvider::emailRemetente() const {
  return map_.contains(QStringLiteral("email_remetente")) ? text("email_remetente") : email();
}

QString ConfiguracaoProvider::emailNomeExibicao() const {
  if (map_.contains(QStringLiteral("email_nome_exibicao"))) return text("email_nome_exibicao");
  const QString fantasia = nomeFantasia();
  // nomeFantasia() can be empty when the names are placeholders; nomeEstabelecimento() then adds
  // the legal name and its fixed word as last resorts.
  return fantasia.isEmpty() ? nomeEstabelecimento() : fantasia;
}

// The port is not tested, because emailSmtpPorta() has a default of 587.
bool ConfiguracaoProvider::temSmtpConfigurado() const {
  return !emailSmtpHost().trimmed().isEmpty() && !emailSmtpUsuario().trimmed().isEmpty();
}
